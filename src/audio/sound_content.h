#pragma once
// The sound catalogue in content: Sound records, the asset type "soundArray" (an authored list
// of records) and the component "AudioManager" with its six categories.
//
//   {"type": "soundArray", "sounds": [
//     {"soundName": "Unlock", "clips": ["sounds/recipes/player/unlock"], "volume": 0.8}]}
//   {"type": "AudioManager", "ambientSounds": "sounds/ambient", ..., "itemSounds": "sounds/items"}
//
// A record's "clips" names soundRecipe assets; every variant of a recipe is one clip. A
// category is the id of a soundArray or an array of records written in place. Global names
// must be unique across the whole catalogue and every record needs a clip: both are content
// errors at load, named by file and field.
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_manager.h"

namespace engine {
class ContentDb;
class JsonReader;
}  // namespace engine

namespace quarnel {

struct SoundArray {
  std::vector<AudioManager::Sound> sounds;
};

// One record (run-time fields start empty). Throws ContentError.
AudioManager::Sound ReadSound(engine::JsonReader& r, engine::ContentDb& db);
// A list of records under `key`: a soundArray id or records in place. Throws ContentError.
std::vector<AudioManager::Sound> ReadSoundList(engine::JsonReader& r, engine::ContentDb& db, const std::string& key);

// The asset type "soundArray" and the component "AudioManager".
void RegisterAudioContent(engine::ContentDb& db);

}  // namespace quarnel
