#pragma once
// Audio in content: recipes as assets, and the audio components for templates.
//
//   {"type": "soundRecipe", "duration": 0.4, "layers": [...]}           // an asset (README.md)
//   {"type": "AudioSource", "clip": "sounds/steps", "variant": 1, "volume": 0.6,
//    "spatialBlend": 1, "rolloff": "linear", "maxDistance": 20, "playOnAwake": false}
//   {"type": "AudioListener"}
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_recipe.h"

namespace engine {

class ComponentRegistry;
class ContentDb;
class SoundLibrary;

// A loaded recipe and its clips (one per variant; they may still be filling on a worker).
struct SoundAsset {
  std::string name;
  SoundRecipe recipe;
  std::vector<AudioClipPtr> clips;
};

// "AudioSource" and "AudioListener". An AudioSource's "clip" names a soundRecipe asset, so the
// content database needs RegisterAudioAssets as well.
void RegisterAudioComponents(ComponentRegistry& registry);
// The asset type "soundRecipe"; clips come from `library`, which must outlive the database.
void RegisterAudioAssets(ContentDb& db, SoundLibrary& library);

}  // namespace engine
