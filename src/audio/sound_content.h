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

// (The records, their list asset and readers are the base's: game_base/sound_record.h.)

// The asset type "soundArray" and the component "AudioManager".
void RegisterAudioContent(engine::ContentDb& db);

}  // namespace quarnel
