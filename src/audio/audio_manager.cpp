/*
 * Builds audio sources from the authored sound arrays and drives them by name. Start fills the
 * registry, which maps each global name to its record, and only then applies the saved mute
 * settings and starts the level's ambient fade, because both find their sounds through that
 * registry. The static calls reach it through the current instance and do without one where they
 * can. Fades and the heartbeat are coroutines that set a source's volume once a frame from the
 * record's own volume, so they must cope with the manager or the source vanishing between frames.
 */
#include "audio/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_scripting.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/bindings.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "game_base/play_state.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::AudioSource;
using engine::Node;
using engine::Ref;

Ref<AudioSource> AudioManager::currentMusic;
float AudioManager::ambientVolume_ = 1.f;

namespace {

// A missing clip is listed as an empty string, so positions in "clips" still match lastSound. One
// playing or muted source is enough to report the whole sound as such.
nlohmann::json SoundJson(const AudioManager::Sound& s) {
  nlohmann::json clips = nlohmann::json::array();
  for (auto& c : s.clips) clips.push_back(c ? c->name() : std::string());
  bool playing = false, muted = false;
  for (auto& src : s.sources)
    if (src) {
      playing = playing || src->isPlaying();
      muted = muted || src->mute;
    }
  return {{"soundName", s.soundName}, {"type", s.type},       {"clips", clips},
          {"volume", s.volume},       {"pitch", s.pitch},     {"maxDistance", s.maxDistance},
          {"isGlobal", s.isGlobal},   {"useOneSource", s.useOneSource}, {"loop", s.loop},
          {"lastSound", s.lastSound}, {"sources", s.sources.size()},    {"playing", playing},
          {"muted", muted}};
}

}  // namespace

// ---- lifecycle

void AudioManager::AfterAwake() {
  BecomeCurrent();
  InstallAudioScripting();
}

void AudioManager::BeforeDestroy() { StopBeingCurrent(); }

void AudioManager::AddBindings(engine::Bindings& b) {
  // Play is an overloaded static function, so lambdas pick the overload for each binding.
  b.Add<void, std::string>("AudioManager.Play", std::function<void(std::string)>([](std::string name) { Play(name); }),
                           this);
  b.Add<void, std::string, float>(
      "AudioManager.PlayDelayed",
      std::function<void(std::string, float)>([](std::string name, float delay) { Play(name, delay); }), this);
  b.Add<void, int, bool>("AudioManager.MuteSoundType",
                         std::function<void(int, bool)>([](int type, bool mute) { MuteSoundType(type, mute); }), this);
  b.Add("AudioManager.LevelAmbientSound", this, &AudioManager::LevelAmbientSound);
  b.Add("AudioManager.Heartbeat", this, &AudioManager::Heartbeat);
}

void AudioManager::Start() {
  sounds_.map.clear();
  // The catalogue's sources all live on the first child; a scene that brings none gets one.
  Node* holder = node().childCount() > 0 ? node().child(0) : node().CreateChild("Sounds");
  for (std::vector<Sound>* array : {&ambientSounds, &musicSounds, &uiSounds, &playerSounds, &stepSounds, &itemSounds})
    CreateAudioArray(holder, *array);
  const engine::Prefs& prefs = scene().prefs();
  if (prefs.GetInt(keys::kSettingsSounds) == 0) MuteSoundType(kSoundEffects, true);
  if (prefs.GetInt(keys::kSettingsAmbientSounds) == 0) MuteSoundType(kAmbient, true);
  LevelAmbientSound(true);
}

// ---- building sources

void AudioManager::CreateAudioArray(Node* parent, std::vector<Sound>& soundArray) {
  // Source j carries clip j, which Play relies on when it picks a source by clip index. Three
  // clips give three sources, or with useOneSource a single one that starts with clip 0. A record
  // without clips gets no source either way.
  if (!parent) return;
  for (Sound& s : soundArray) {
    s.sources.clear();
    const size_t count = s.useOneSource ? 1 : s.clips.size();
    for (size_t j = 0; j < count && j < s.clips.size(); ++j) {
      auto* src = parent->AddComponent<AudioSource>();
      // Before the clip, so that enabling the new source cannot start it.
      src->playOnAwake = false;
      src->SetClip(s.clips[j]);
      src->loop = s.loop;
      src->spatialBlend = s.isGlobal ? 0.f : 1.f;
      src->rolloff = s.isGlobal ? engine::AudioRolloff::Logarithmic : engine::AudioRolloff::Linear;
      src->maxDistance = s.maxDistance;
      // Only global ambient sounds take the player's level here, matching SetAmbientVolume, which
      // reaches registered sounds only: 0.8 at a level of 0.5 gives 0.4.
      src->volume = s.type == kAmbient && s.isGlobal ? s.volume * ambientVolume_ : s.volume;
      src->pitch = s.pitch;
      s.sources.emplace_back(src);
    }
    // The registry points into the caller's vector, so that vector must not reallocate or go away
    // while its sounds are registered. A later record of the same name replaces the earlier one.
    if (s.isGlobal) sounds_.map[s.soundName] = &s;
  }
}

// ---- playing by name

AudioManager::Sound* AudioManager::FindSound(const std::string& name) const {
  auto it = sounds_.map.find(name);
  return it == sounds_.map.end() ? nullptr : it->second;
}

void AudioManager::Play(const std::string& name, float delaySeconds) {
  Sound* s = instance ? instance->FindSound(name) : nullptr;
  if (!s) {
    engine::Log::Warning("Sound " + name + " not found");
    return;
  }
  const int n = static_cast<int>(s->clips.size());
  if (n == 0 || s->sources.empty()) return;
  engine::Random& random = instance->scene().random();
  // lastSound starts at 0, so the first play of a sound with alternatives never picks clip 0.
  int index = random.Range(0, n);
  while (n >= 2 && index == s->lastSound) index = random.Range(0, n);
  // Remembering the index keeps a clip from playing twice in a row: after clip 2 of three, only 0
  // or 1 can follow. A sound with a single clip skips the redraw, which could never end.
  s->lastSound = index;
  AudioSource* src = s->useOneSource ? s->sources[0].get() : s->sources[static_cast<size_t>(index)].get();
  if (!src) return;
  if (s->useOneSource) src->SetClip(s->clips[static_cast<size_t>(index)]);
  if (delaySeconds <= 0.f) src->Play();
  else src->PlayDelayed(delaySeconds);
  // Set as soon as the play is requested, so delayed music counts as current before it is heard.
  if (s->type == kMusic) currentMusic = src;
}

// ---- settings, fades, heartbeat

void AudioManager::MuteSoundType(int type, bool mute) {
  if (type == kSoundEffects) {
    engine::AudioListener::SetVolume(mute ? 0.f : 1.f);
    return;
  }
  if (!instance) return;
  for (auto& [name, s] : instance->sounds_.map) {
    // Muting leaves the volume alone, so a fade can run on while muted and unmuting returns to the
    // right level.
    if (s->type != type) continue;
    for (auto& src : s->sources)
      if (src) src->mute = mute;
  }
}

void AudioManager::SetAmbientVolume(float volume) {
  // Clamping would let NaN through, so non-finite input falls back to full volume; 1.7 becomes 1
  // and -0.2 becomes 0. The level is stored even without a manager, and CreateAudioArray applies
  // it later.
  ambientVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
  if (!instance) return;
  // A fade under way takes the new level on its next frame.
  for (auto& [name, s] : instance->sounds_.map) {
    if (s->type != kAmbient) continue;
    for (auto& src : s->sources)
      if (src) src->volume = s->volume * ambientVolume_;
  }
}

void AudioManager::LevelAmbientSound(bool enable) {
  if (!PlayState::current()) return;
  // The level's number doubles as the sound's name; a level with no such sound simply has no fade.
  if (Sound* s = FindSound(PlayState::CurrentLevel().levelNumber)) StartRoutine(FadeAmbientSound(s, enable));
}

engine::Routine AudioManager::FadeAmbientSound(Sound* sound, bool enable) {
  if (sound->sources.empty() || !sound->sources[0]) co_return;
  Ref<AudioSource> src = sound->sources[0];
  Ref<AudioManager> self(this);
  const float authored = sound->volume;
  const bool ambient = sound->type == kAmbient;
  // Evaluated anew at each step, so a change of the ambient level during the fade is picked up.
  const auto volume = [&] { return ambient ? authored * ambientVolume_ : authored; };
  // A screen transition fades its level out at its start and in at its midpoint, and at the
  // usual frame rates both land on the same frame; whichever routine the scheduler resumes
  // first, the later fade owns the source and the earlier one leaves it alone from then on.
  const uint32_t serial = ++fadeSerial_[sound];
  // self is tested first because fadeSerial_ belongs to the manager and must not be touched once
  // it is gone.
  const auto overtaken = [&] { return !self || !src || fadeSerial_[sound] != serial; };
  if (enable) src->Play();
  // Before the first frame there is no frame length yet; assume the usual 60 per second.
  const int steps = time().FramesIn(0.5, 30);
  for (int i = 1; i <= steps; ++i) {
    const float t = std::clamp(static_cast<float>(i) / steps, 0.f, 1.f);
    // A linear ramp: with 30 steps, an authored volume of 0.8 and an ambient level of 0.5, step 15
    // gives 0.5 * 0.4 = 0.2 in either direction.
    src->volume = (enable ? t : 1.f - t) * volume();
    co_await engine::NextFrame{};
    if (overtaken()) co_return;
  }
  // Stop comes before the volume is restored, or the faded-out sound would jump back to full
  // level. Restoring it lets the next Play start at the normal volume.
  if (!enable) src->Stop();
  src->volume = volume();
}

float AudioManager::ReadSanity() {
  // Full sanity when no meter reports it: nothing to beat for.
  return heartbeatSanity ? heartbeatSanity() : 1e9f;
}

engine::Routine AudioManager::Heartbeat() {
  Ref<AudioManager> self(this);
  Sound* heart = FindSound(sound_names::kHeartbeat);
  if (!heart || heart->sources.empty() || !heart->sources[0]) co_return;
  Ref<AudioSource> src = heart->sources[0];
  const float volume = heart->volume;
  // Integer division: an upgrade value of 75 gives a threshold of 37.
  const int half = scene().prefs().GetInt(keys::kUpgradeSanity) / 2;
  src->Play();
  for (;;) {
    const float sanity = ReadSanity();
    // The routine ends here once sanity recovers, with the volume put back, and has to be started
    // again for the next drop. At exactly half it keeps running, silently.
    if (sanity > static_cast<float>(half)) {
      src->Stop();
      src->volume = volume;
      co_return;
    }
    // Volume rises as sanity falls: with half at 50, sanity 25 plays at half volume and 0 at full.
    // A half of 0 would divide by zero, so it counts as no sanity left.
    const float s = half > 0 ? std::clamp(sanity / static_cast<float>(half), 0.f, 1.f) : 0.f;
    src->volume = volume * (1.f - s);
    co_await engine::NextFrame{};
    if (!self || !src) co_return;
    if (PlayState::Paused()) {
      src->Pause();
      co_await engine::Until{[] { return !PlayState::Paused(); }};
      // The pause can last for many frames, so both references are checked again before the source
      // is resumed.
      if (!self || !src) co_return;
      src->UnPause();
    }
  }
}

// ---- inspection

void AudioManager::Inspect(engine::FieldList& f) {
  f.AddReadOnly("sounds", [this] {
    nlohmann::json names = nlohmann::json::array();
    for (auto& [name, s] : sounds_.map) names.push_back(name);
    return names;
  }, "list");
  const std::pair<const char*, std::vector<Sound>*> arrays[] = {
      {"ambientSounds", &ambientSounds}, {"musicSounds", &musicSounds}, {"uiSounds", &uiSounds},
      {"playerSounds", &playerSounds},   {"stepSounds", &stepSounds},   {"itemSounds", &itemSounds}};
  for (const auto& entry : arrays) {
    // The closure outlives this loop and the local table, so it captures the pointer to the member
    // array and reads the records when the field is queried.
    std::vector<Sound>* array = entry.second;
    f.AddReadOnly(entry.first, [array] {
      nlohmann::json list = nlohmann::json::array();
      for (const Sound& s : *array) list.push_back(SoundJson(s));
      return list;
    }, "list");
  }
  // The global sounds sounding now, and those muted, by name: what a script checks.
  f.AddReadOnly("playing", [this] {
    nlohmann::json names = nlohmann::json::array();
    for (auto& [name, s] : sounds_.map)
      if (std::any_of(s->sources.begin(), s->sources.end(), [](auto& src) { return src && src->isPlaying(); }))
        names.push_back(name);
    return names;
  }, "list");
  f.AddReadOnly("muted", [this] {
    nlohmann::json names = nlohmann::json::array();
    for (auto& [name, s] : sounds_.map)
      if (std::any_of(s->sources.begin(), s->sources.end(), [](auto& src) { return src && src->mute; }))
        names.push_back(name);
    return names;
  }, "list");
  f.AddReadOnly("currentMusic", [] {
    AudioSource* m = currentMusic.get();
    // Null when no music was played or its source is gone. Both returns are spelled as json
    // because a lambda needs one return type.
    if (!m) return nlohmann::json(nullptr);
    return nlohmann::json{{"clip", m->clip() ? m->clip()->name() : std::string()},
                          {"time", m->time()},
                          {"isPlaying", m->isPlaying()}};
  }, "record");
  f.AddReadOnly("listenerVolume", [] { return engine::AudioListener::volume(); }, "float");
}

}  // namespace quarnel
