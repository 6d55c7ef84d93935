#include "audio/sound_content.h"

#include <map>

#include "engine/audio/audio_content.h"
#include "engine/content/content_db.h"

namespace quarnel {

using engine::ContentDb;
using engine::JsonReader;
using Sound = AudioManager::Sound;

namespace {

// The global names of a list, each once: a second record of the same name would be registered
// over the first and never heard.
// A list read from a soundArray names its records by that asset; one in place by its own path.
void CheckUniqueNames(JsonReader& r, const std::string& key, const std::vector<Sound>& list,
                      std::map<std::string, std::string>& seen) {
  const auto& value = r.json().at(key);
  // Builds the place shown in an error: record 3 of the asset sounds/ambient becomes
  // "sounds/ambient/sounds/3", the first record in place under uiSounds "uiSounds/0".
  const std::string from = value.is_string() ? value.get<std::string>() + "/sounds/" : key + "/";
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].isGlobal) continue;
    const std::string where = from + std::to_string(i);
    // emplace leaves an existing entry untouched, so on a clash it->second still tells where the
    // name was first defined.
    auto [it, fresh] = seen.emplace(list[i].soundName, where);
    if (!fresh) r.Fail(key, "global sound \"" + list[i].soundName + "\" at " + where + " is already defined at " + it->second);
  }
}

}  // namespace

namespace {

std::shared_ptr<const SoundArray> LoadSoundArray(JsonReader& r, ContentDb& db) {
  auto array = std::make_shared<SoundArray>();
  if (!r.Has("sounds")) r.Fail("sounds", "missing required field");
  array->sounds = ReadSoundList(r, db, "sounds");
  std::map<std::string, std::string> seen;
  CheckUniqueNames(r, "sounds", array->sounds, seen);
  return array;
}

void ReadAudioManager(AudioManager& am, JsonReader& r, ContentDb& db) {
  // One map for all six categories: a global name used in both ambientSounds and uiSounds is an
  // error even though each list is unique in itself.
  std::map<std::string, std::string> seen;
  const std::pair<const char*, std::vector<Sound>*> categories[] = {
      {"ambientSounds", &am.ambientSounds}, {"musicSounds", &am.musicSounds}, {"uiSounds", &am.uiSounds},
      {"playerSounds", &am.playerSounds},   {"stepSounds", &am.stepSounds},   {"itemSounds", &am.itemSounds}};
  for (auto [key, list] : categories) {
    *list = ReadSoundList(r, db, key);
    // An absent category reads as an empty list, but the check looks the key up with at(), which
    // needs it to be there.
    if (r.Has(key)) CheckUniqueNames(r, key, *list, seen);
  }
}

}  // namespace

void RegisterAudioContent(ContentDb& db) {
  db.RegisterType<SoundArray>("soundArray", LoadSoundArray);
  db.components().Register<AudioManager>("AudioManager", ReadAudioManager);
}

}  // namespace quarnel
