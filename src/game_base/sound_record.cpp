/*
 * Turns authored JSON into sound records, checking values as they are read. ReadSoundList takes
 * either a shared list asset or records in place, and passes the latter one by one through
 * ReadSound.
 */
#include "game_base/sound_record.h"

#include "engine/audio/audio_content.h"
#include "engine/content/content_db.h"

namespace quarnel {

using engine::ContentDb;
using engine::JsonReader;

SoundRecord ReadSound(JsonReader& r, ContentDb& db) {
  SoundRecord s;
  r.Optional("soundName", s.soundName);
  r.Optional("type", s.type);
  if (s.type < kSoundEffectsType || s.type > kMusicType)
    r.Fail("type", "must be 0 (sound effects), 1 (ambient) or 2 (music)");
  // Recipes are joined in order: two with 2 and 3 variants give 5 clips.
  for (auto& recipe : db.References<engine::SoundAsset>(r, "clips", true))
    s.clips.insert(s.clips.end(), recipe->clips.begin(), recipe->clips.end());
  if (s.clips.empty()) r.Fail("clips", "a sound needs at least one clip");
  r.Optional("volume", s.volume);
  // The negated range also rejects NaN, which fails every comparison.
  if (!(s.volume >= 0.f && s.volume <= 1.f)) r.Fail("volume", "must lie in [0, 1]");
  r.Optional("pitch", s.pitch);
  if (!(s.pitch > 0.f && s.pitch <= 8.f)) r.Fail("pitch", "must lie in (0, 8]");
  r.Optional("maxDistance", s.maxDistance);
  if (!(s.maxDistance > 1.f)) r.Fail("maxDistance", "must be greater than 1 (the full-volume distance)");
  r.Optional("isGlobal", s.isGlobal);
  r.Optional("useOneSource", s.useOneSource);
  r.Optional("loop", s.loop);
  // isGlobal defaults to true, so a record leaving out both keys is refused here.
  if (s.isGlobal && s.soundName.empty()) r.Fail("soundName", "a global sound needs a name to be played by");
  r.Finish();
  return s;
}

std::vector<SoundRecord> ReadSoundList(JsonReader& r, ContentDb& db, const std::string& key) {
  if (!r.Has(key)) return {};
  // Returns a copy, so run-time fields set in this list don't reach the shared asset.
  if (r.json().at(key).is_string()) return db.Reference<SoundArray>(r, key)->sounds;
  std::vector<SoundRecord> list;
  if (!r.json().at(key).is_array()) r.Fail(key, "expected the id of a soundArray or an array of sounds");
  r.Array(key, [&](JsonReader& item, size_t) { list.push_back(ReadSound(item, db)); });
  return list;
}

}  // namespace quarnel
