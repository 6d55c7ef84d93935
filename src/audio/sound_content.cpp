/*
 * Reads sound records from content JSON, either written in place or taken from a shared list
 * asset, and fills the manager's six categories with them. Both routes end in ReadSound, which
 * checks one record; name clashes can only be seen across records, so they are checked afterwards,
 * once per list asset and once over the whole manager.
 */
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

Sound ReadSound(JsonReader& r, ContentDb& db) {
  Sound s;
  r.Optional("soundName", s.soundName);
  r.Optional("type", s.type);
  if (s.type < AudioManager::kSoundEffects || s.type > AudioManager::kMusic)
    r.Fail("type", "must be 0 (sound effects), 1 (ambient) or 2 (music)");
  // Flattens the recipes into one list: two recipes with 3 and 2 variants give 5 clips to pick
  // from.
  for (auto& recipe : db.References<engine::SoundAsset>(r, "clips", true))
    s.clips.insert(s.clips.end(), recipe->clips.begin(), recipe->clips.end());
  if (s.clips.empty()) r.Fail("clips", "a sound needs at least one clip");
  r.Optional("volume", s.volume);
  // Written as a negated range so that NaN, for which both comparisons are false, is rejected as
  // well; the pitch and distance checks work the same way.
  if (!(s.volume >= 0.f && s.volume <= 1.f)) r.Fail("volume", "must lie in [0, 1]");
  r.Optional("pitch", s.pitch);
  if (!(s.pitch > 0.f && s.pitch <= 8.f)) r.Fail("pitch", "must lie in (0, 8]");
  r.Optional("maxDistance", s.maxDistance);
  if (!(s.maxDistance > 1.f)) r.Fail("maxDistance", "must be greater than 1 (the full-volume distance)");
  r.Optional("isGlobal", s.isGlobal);
  r.Optional("useOneSource", s.useOneSource);
  r.Optional("loop", s.loop);
  if (s.isGlobal && s.soundName.empty()) r.Fail("soundName", "a global sound needs a name to be played by");
  r.Finish();
  return s;
}

std::vector<Sound> ReadSoundList(JsonReader& r, ContentDb& db, const std::string& key) {
  if (!r.Has(key)) return {};
  // Returns a copy of the asset's records, so each user has its own lastSound and sources and the
  // shared asset stays unchanged.
  if (r.json().at(key).is_string()) return db.Reference<SoundArray>(r, key)->sounds;
  std::vector<Sound> list;
  if (!r.json().at(key).is_array()) r.Fail(key, "expected the id of a soundArray or an array of sounds");
  r.Array(key, [&](JsonReader& item, size_t) { list.push_back(ReadSound(item, db)); });
  return list;
}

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
