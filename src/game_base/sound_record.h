#pragma once
// A sound as content authors it and as it plays: the record the sound catalogue and every
// entity's own positional sounds share, its list asset "soundArray", and their readers.
//
//   {"type": "soundArray", "sounds": [
//     {"soundName": "Unlock", "clips": ["sounds/recipes/player/unlock"], "volume": 0.8}]}
//
// A record's "clips" names soundRecipe assets; every variant of a recipe is one clip.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

namespace engine {
class ContentDb;
class JsonReader;
}  // namespace engine

namespace quarnel {

// One authored sound: its alternatives, how its sources are set up, and their run-time state.
struct SoundRecord {
  std::string soundName;                // the name a global sound is played by
  int32_t type = 0;                     // 0 sound effects, 1 ambient, 2 music
  std::vector<engine::AudioClipPtr> clips;  // the alternatives; one is picked per play
  float volume = 1.f;                   // of every source, 0..1
  float pitch = 1.f;                    // of every source
  float maxDistance = 3000.f;           // units at which a positional sound has faded out
  bool isGlobal = true;                 // flat and registered by name; false: positional, unregistered
  bool useOneSource = false;            // one source whose clip is swapped per play
  bool loop = false;
  int32_t lastSound = 0;                // clip index picked at the last play
  std::vector<engine::Ref<engine::AudioSource>> sources;  // built by SoundPlayer::BuildSources
};
// The types a record may have.
inline constexpr int32_t kSoundEffectsType = 0, kAmbientType = 1, kMusicType = 2;

struct SoundArray {
  std::vector<SoundRecord> sounds;
};

// One record (run-time fields start empty). Throws ContentError.
SoundRecord ReadSound(engine::JsonReader& r, engine::ContentDb& db);
// A list of records under `key`: a soundArray id or records in place. Throws ContentError.
std::vector<SoundRecord> ReadSoundList(engine::JsonReader& r, engine::ContentDb& db, const std::string& key);

}  // namespace quarnel
