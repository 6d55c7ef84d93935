/*
 * Turns JSON content into sound assets and configured audio sources. The recipe loader reads a
 * recipe and asks the sound library for its clips; the AudioSource reader later looks that asset
 * up by reference and takes one variant's clip. Problems are reported through the reader against
 * the key at fault.
 */
#include "engine/audio/audio_content.h"

#include <filesystem>
#include <sstream>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_library.h"
#include "engine/content/component_registry.h"
#include "engine/content/content_db.h"

namespace engine {

namespace {

// Takes the range from the caller, so pitch can use 0..8. NaN fails both comparisons and is
// reported like any value out of range.
void CheckUnit(JsonReader& r, const std::string& key, float v, float lo, float hi) {
  if (v >= lo && v <= hi) return;
  std::ostringstream m;
  m << "must lie in [" << lo << ", " << hi << "]";
  r.Fail(key, m.str());
}

void ReadAudioSource(AudioSource& s, JsonReader& r, ContentDb& db) {
  if (r.Has("clip")) {
    auto asset = db.Reference<SoundAsset>(r, "clip");
    int variant = 0;
    if (r.Optional("variant", variant) && (variant < 0 || variant >= static_cast<int>(asset->clips.size())))
      r.Fail("variant", "the recipe has " + std::to_string(asset->clips.size()) + " variant(s)");
    s.SetClip(asset->clips[static_cast<size_t>(variant)]);
  } else if (r.Has("variant")) {
    r.Fail("variant", "a variant needs a clip");
  }
  r.Optional("volume", s.volume);
  CheckUnit(r, "volume", s.volume, 0.f, 1.f);
  r.Optional("pitch", s.pitch);
  CheckUnit(r, "pitch", s.pitch, 0.f, 8.f);
  r.Optional("loop", s.loop);
  r.Optional("mute", s.mute);
  r.Optional("spatialBlend", s.spatialBlend);
  CheckUnit(r, "spatialBlend", s.spatialBlend, 0.f, 1.f);
  // The position in this list is cast to AudioRolloff, so the names must stay in the enum's order:
  // logarithmic is 0, linear is 1.
  s.rolloff = static_cast<AudioRolloff>(r.Enum("rolloff", {"logarithmic", "linear"}, static_cast<int>(s.rolloff)));
  r.Optional("minDistance", s.minDistance);
  r.Optional("maxDistance", s.maxDistance);
  if (!(s.minDistance > 0.f)) r.Fail("minDistance", "must be > 0");
  // Checked after both distances are read, because defaults take part: a minDistance of 600 alone
  // is rejected against the default maxDistance of 500. The negated form also catches NaN.
  if (!(s.maxDistance > s.minDistance)) r.Fail("maxDistance", "must be greater than minDistance");
  r.Optional("playOnAwake", s.playOnAwake);
}

// A recipe is named by its id, or by its file's name when it has none.
std::shared_ptr<const SoundAsset> LoadSoundRecipe(JsonReader& r, SoundLibrary& library) {
  auto asset = std::make_shared<SoundAsset>();
  const auto& j = r.json();
  // An id that is not a string counts as none; a file steps.json then gives the name steps.
  asset->name = j.contains("id") && j["id"].is_string() ? j["id"].get<std::string>()
                                                         : std::filesystem::path(r.file()).stem().string();
  asset->recipe = ReadSoundRecipe(r, asset->name);
  asset->clips = library.Clips(asset->recipe);
  return asset;
}

}  // namespace

void RegisterAudioComponents(ComponentRegistry& registry) {
  registry.Register<AudioSource>("AudioSource", ReadAudioSource);
  registry.Register<AudioListener>("AudioListener");
}

void RegisterAudioAssets(ContentDb& db, SoundLibrary& library) {
  db.RegisterType<SoundAsset>("soundRecipe", [&library](JsonReader& r, ContentDb&) { return LoadSoundRecipe(r, library); });
}

}  // namespace engine
