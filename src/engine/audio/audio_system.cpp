/*
 * Runs all playback of a scene on a clock counted in output samples and makes the OpenAL voices
 * follow it. Each audio stage, Update turns the scene's real time into a number of frames and
 * Advance works through them: listener, gains and due delays, voices, rendering, positions,
 * cleanup. The sources' own state decides what is playing; a voice is only its audible copy, so a
 * source without one still keeps time and ends. Sources and listeners are held as plain pointers,
 * which they withdraw by unregistering and the destructor clears from its side.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/al_output.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

// Owns the system on the scene's root, so it lives and dies with the scene.
struct AudioSystemHost : Component {
  std::unique_ptr<AudioSystem> system;
  std::string TypeName() const override { return "AudioSystemHost"; }
  void OnApplicationPause(bool paused) override {
    if (system) system->SetApplicationPaused(paused);
  }
};

constexpr int kChunkFrames = 4096;
constexpr float kMaxPitch = 8.f;

// A pitch that is not finite counts as 1. Both the voice and the position in Advance use this
// value, so they run at the same rate.
float SafePitch(const AudioSource& s) { return std::clamp(std::isfinite(s.pitch) ? s.pitch : 1.f, 0.f, kMaxPitch); }

// What OpenAL gets for a source: the gain already holds volume, mute and distance.
AlOutput::VoiceParams VoiceParamsFor(const AudioSource& s, const Vec3& listenerPosition) {
  AlOutput::VoiceParams params;
  const float blend = std::clamp(s.spatialBlend, 0.f, 1.f);
  params.pitch = SafePitch(s);
  params.loop = s.loop;
  params.gain = s.audibleGain();
  params.relative = blend <= 0.f;
  if (!params.relative) {
    // With a blend of 0.25 and a source 8 units away, the radius is 6; at a blend of 1 it is 0, a
    // point.
    params.position = s.node().position();
    // A partly flat source spreads around the listener instead of panning hard.
    params.radius = (1.f - blend) * glm::length(params.position - listenerPosition);
  }
  return params;
}

// Time is cut to whole frames before multiplying by the channels, so a range begins on the first
// channel of a frame. With two channels at 48000 Hz, 0.5 s gives index 48000. The upper clamp
// keeps the cast to an integer in range.
size_t FloatIndex(double seconds, const AudioCapture& c) {
  const double clamped = std::clamp(seconds, 0.0, 1e7);
  return std::min(c.samples.size(), static_cast<size_t>(clamped * c.sampleRate) * static_cast<size_t>(c.channels));
}

}  // namespace

// ---- capture

float AudioCapture::Peak(double fromSeconds, double toSeconds) const {
  const size_t a = FloatIndex(fromSeconds, *this), b = FloatIndex(toSeconds, *this);
  float peak = 0.f;
  for (size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

float AudioCapture::Rms(double fromSeconds, double toSeconds) const {
  const size_t a = FloatIndex(fromSeconds, *this), b = FloatIndex(toSeconds, *this);
  // An empty or reversed range has no mean and would divide by zero.
  if (b <= a) return 0.f;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return static_cast<float>(std::sqrt(sum / double(b - a)));
}

// ---- installation

AudioSystem& AudioSystem::Install(Scene& scene, bool headless, bool hrtf) {
  AudioSettings settings;
  settings.output = headless ? AudioOutputKind::Loopback : AudioOutputKind::Device;
  settings.hrtf = hrtf;
  return Install(scene, settings);
}

// A scene has one system: a second call returns the first one and ignores the new settings.
AudioSystem& AudioSystem::Install(Scene& scene, const AudioSettings& settings) {
  if (AudioSystem* existing = Of(scene)) return *existing;
  auto* host = scene.root().AddComponent<AudioSystemHost>();
  host->system = std::make_unique<AudioSystem>(&scene, settings);
  return *host->system;
}

AudioSystem* AudioSystem::Of(const Scene& scene) { return scene.GetService<AudioSystem>(); }

AudioSystem* AudioSystem::Current() {
  Scene* scene = Scene::current();
  return scene ? Of(*scene) : nullptr;
}

AudioSystem::AudioSystem(Scene* scene, const AudioSettings& settings) : scene_(scene) {
  sampleRate_ = std::clamp(settings.sampleRate, 8000, 192000);
  hrtf_ = settings.hrtf;
  if (settings.output != AudioOutputKind::Silent) {
    std::string error;
    const auto kind = settings.output == AudioOutputKind::Device ? AlOutput::Kind::Device : AlOutput::Kind::Loopback;
    al_ = AlOutput::Open(kind, sampleRate_, settings.maxVoices, settings.hrtf, &error);
    if (al_) {
      output_ = settings.output;
      // Delays, clock and positions are all counted at the rate the output reports, which replaces
      // the one requested.
      sampleRate_ = al_->sampleRate();
    } else {
      Log::Warning("audio: " + error + "; the game runs without sound");
    }
  }
  if (scene_) {
    // Time that passed before installation is subtracted in Update, so the first block does not
    // contain it.
    clockOrigin_ = scene_->time().realTime;
    scene_->SetService<AudioSystem>(this);
    hook_ = scene_->AddStageHook(Stage::Audio, "audio", [this] { Update(); });
    // Sources and listeners already live in the scene join now.
    for (AudioSource* s : scene_->root().GetComponentsInChildren<AudioSource>())
      if (s->isActiveAndEnabled()) Register(s);
    for (AudioListener* l : scene_->root().GetComponentsInChildren<AudioListener>())
      if (l->isActiveAndEnabled()) AddListener(l);
  }
}

// The wish is stored even when there is no device to apply it to, so hrtf_ tells what was asked
// for and hrtfActive() what the output does.
void AudioSystem::SetHrtf(bool on) {
  if (on == hrtf_) return;
  hrtf_ = on;
  if (!al_ || output_ != AudioOutputKind::Device) return;
  al_->MakeCurrent();
  if (!al_->SetHrtf(on)) Log::Info(std::string("audio: the output device cannot switch headphone filtering ") + (on ? "on" : "off"));
}

bool AudioSystem::hrtfActive() const { return al_ && al_->hrtfActive(); }

AudioSystem::~AudioSystem() {
  // Sources and listeners may outlive the system; with a null pointer their own later
  // unregistering does nothing.
  for (AudioSource* s : sources_) {
    s->state_.system = nullptr;
    s->state_.slot = -1;
    s->state_.voice = -1;
  }
  for (AudioListener* l : listeners_) l->registration_.system = nullptr;
  if (scene_) {
    scene_->RemoveStageHook(hook_);
    if (scene_->GetService<AudioSystem>() == this) scene_->SetService<AudioSystem>(nullptr);
  }
}

// ---- registration

void AudioSystem::Register(AudioSource* s) {
  if (s->state_.system == this) return;
  s->state_.system = this;
  s->state_.slot = static_cast<int>(sources_.size());
  sources_.push_back(s);
}

// Removes in constant time by moving the last source into the gap: taking A out of A, B, C leaves
// C, B with C's slot now 0. The slot of s is reset last, because when s is itself the last entry
// the move writes its old slot back.
void AudioSystem::Unregister(AudioSource* s) {
  if (s->state_.system != this) return;
  ReleaseVoice(s, false);
  const int slot = s->state_.slot;
  sources_[slot] = sources_.back();
  sources_[slot]->state_.slot = slot;
  sources_.pop_back();
  s->state_.system = nullptr;
  s->state_.slot = -1;
}

void AudioSystem::AddListener(AudioListener* l) {
  // Erasing first avoids a duplicate and moves a listener that is enabled again to the end, so the
  // list stays in order of enabling.
  std::erase(listeners_, l);
  listeners_.push_back(l);
  l->registration_.system = this;
}

void AudioSystem::RemoveListener(AudioListener* l) {
  std::erase(listeners_, l);
  l->registration_.system = nullptr;
}

int AudioSystem::voicesInUse() const {
  // Voices playing out a tail no longer belong to a source but still occupy the pool.
  int n = static_cast<int>(draining_.size());
  for (AudioSource* s : sources_) n += s->state_.voice >= 0;
  return n;
}

// ---- controls

void AudioSystem::SetListenerVolume(float volume) {
  listenerVolume_ = std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f);
}

void AudioSystem::SetMasterVolume(float volume) {
  // A value that is not finite means full volume here, whereas the listener volume falls to 0.
  masterVolume_ = std::clamp(std::isfinite(volume) ? volume : 1.f, 0.f, 1.f);
}

void AudioSystem::PauseAll() {
  for (AudioSource* s : sources_)
    if (s->isPlaying()) s->state_.pausedByAll = true;
}

void AudioSystem::UnPauseAll() {
  for (AudioSource* s : sources_) s->state_.pausedByAll = false;
}

// Only the output is halted; the sources' pause flags stay as they are, so isPlaying() does not
// change.
void AudioSystem::SetApplicationPaused(bool paused) {
  if (al_) al_->SetDevicePaused(paused);
}

void AudioSystem::StartCapture(double maxSeconds) {
  // Nobody listened to the loopback until now, so its voices stood still while the sources'
  // clocks ran on: each starts again from where its source has got to.
  if (!capturing_)
    for (AudioSource* s : sources_)
      if (s->state_.voice >= 0) s->state_.voiceSerial = s->state_.serial - 1;
  capturing_ = true;
  capture_ = AudioCapture{};
  capture_.sampleRate = sampleRate_;
  // The limit counts floats, two per frame: 1.5 s at 48000 Hz allows 144000.
  captureLimit_ = static_cast<size_t>(std::max(0.0, maxSeconds) * sampleRate_) * 2;
}

AudioCapture AudioSystem::StopCapture() {
  capturing_ = false;
  AudioCapture out = std::move(capture_);
  capture_ = AudioCapture{};
  return out;
}

// ---- the frame

void AudioSystem::Update() {
  if (!scene_) return;
  // The clock is derived from the scene's accumulated real time, so rounding never drifts.
  const double elapsed = scene_->time().realTime - clockOrigin_;
  const auto target = static_cast<int64_t>(std::llround(elapsed * sampleRate_));
  // The difference to clock_ is what this frame owes. At 48000 Hz, a time of 0.1 s with the clock
  // at 4000 gives 800 frames; if time steps back, nothing is advanced.
  Advance(std::max<int64_t>(0, target - static_cast<int64_t>(clock_)));
}

void AudioSystem::SyncListener() {
  if (AudioListener* l = activeListener()) {
    listenerPosition_ = l->node().position();
    listenerRotation_ = l->node().rotation();
  }
  if (al_) al_->SetListener(listenerPosition_, Forward(listenerRotation_), Up(listenerRotation_), listenerVolume_ * masterVolume_);
}

// Detaches the voice from its source at once, so a source that plays again acquires a new one.
// With letFinish on a device, the voice goes to draining_ and Advance returns it to the pool when
// it has finished.
void AudioSystem::ReleaseVoice(AudioSource* s, bool letFinish) {
  auto& st = s->state_;
  if (st.voice < 0) return;
  if (letFinish && al_ && al_->kind() == AlOutput::Kind::Device) {
    // The device clock may lag the frame clock a little: let the clip's tail play out.
    draining_.push_back(st.voice);
  } else if (al_) {
    al_->ReleaseVoice(st.voice);
  }
  st.voice = -1;
  st.voicePaused = false;
}

// Starts at the source's current position, reusing a voice it already holds. When none is free,
// voice stays -1 and SyncVoice tries again on each Advance; as the position has moved on
// meanwhile, the sound then joins where it should be by now. The warning is logged once per
// system.
void AudioSystem::StartVoice(AudioSource* s) {
  auto& st = s->state_;
  if (!al_ || !s->clip_ || s->clip_->samples() == 0) return;
  if (st.voice < 0) {
    st.voice = al_->AcquireVoice();
    if (st.voice < 0) {
      if (!warnedVoices_) Log::Warning("audio: every voice is in use; further sounds play silently until one frees up");
      warnedVoices_ = true;
      return;
    }
  }
  al_->SetParams(st.voice, VoiceParamsFor(*s, listenerPosition_));
  al_->Start(st.voice, s->clip_, static_cast<size_t>(st.position));
  st.voiceSerial = st.serial;
  st.voicePaused = false;
}

void AudioSystem::SyncVoice(AudioSource* s) {
  if (!al_) return;
  auto& st = s->state_;
  // Pausing is tested before anything else, so a paused source keeps its voice. A seek made during
  // the pause is picked up afterwards: the serials differ and the voice starts anew from the new
  // position.
  if (st.mode != AudioSource::Mode::Stopped && (st.paused || st.pausedByAll)) {
    if (st.voice >= 0 && !st.voicePaused) {
      al_->Pause(st.voice);
      st.voicePaused = true;
    }
    return;
  }
  // A source still waiting for its delay holds no voice, which leaves it for others.
  if (st.mode != AudioSource::Mode::Playing) {
    ReleaseVoice(s, false);
    return;
  }
  if (st.voice < 0 || st.voiceSerial != st.serial) {
    StartVoice(s);
    return;
  }
  if (st.voicePaused) {
    al_->Resume(st.voice);
    st.voicePaused = false;
  }
  al_->SetParams(st.voice, VoiceParamsFor(*s, listenerPosition_));
}

void AudioSystem::RenderFrames(int64_t frames) {
  // A loopback device is heard only through a capture: mixing for nobody was a sixth of a
  // headless frame. The software clocks advance all the same, and StartCapture lines the
  // voices up with them again.
  if (!al_ || al_->kind() != AlOutput::Kind::Loopback || !capturing_ || capture_.samples.size() >= captureLimit_) return;
  // Mixing in chunks bounds the scratch buffer whatever the block size: 10000 frames are rendered
  // as 4096, 4096 and 1808.
  scratch_.resize(kChunkFrames * 2);
  while (frames > 0) {
    const int n = static_cast<int>(std::min<int64_t>(frames, kChunkFrames));
    al_->Render(scratch_.data(), n);
    if (capturing_ && capture_.samples.size() < captureLimit_) {
      // The last chunk is cut so that the capture ends exactly at its limit.
      const size_t take = std::min<size_t>(size_t(n) * 2, captureLimit_ - capture_.samples.size());
      capture_.samples.insert(capture_.samples.end(), scratch_.begin(), scratch_.begin() + static_cast<ptrdiff_t>(take));
    }
    frames -= n;
  }
}

// The order of the steps matters. The listener comes first because gains and voice positions are
// measured from it, and positions advance after rendering so that a voice started in this block
// begins at the block's start position.
void AudioSystem::Advance(int64_t frames) {
  frames = std::max<int64_t>(0, frames);
  SyncListener();

  // 1. Gains from volume, mute and distance; scheduled sources whose delay ends in this block.
  struct Start {
    int64_t offset;
    AudioSource* source;
  };
  std::vector<Start> starts;
  // For each source, the frame of this block at which it begins; 0 means it takes part from the
  // start. Indexes match sources_, which must not change during the call.
  playFrom_.assign(sources_.size(), 0);
  for (size_t i = 0; i < sources_.size(); ++i) {
    AudioSource* s = sources_[i];
    auto& st = s->state_;
    if (st.mode == AudioSource::Mode::Stopped) continue;  // idle sources cost nothing
    float gain = std::clamp(std::isfinite(s->volume) ? s->volume : 0.f, 0.f, 1.f);
    const float blend = std::clamp(s->spatialBlend, 0.f, 1.f);
    if (blend > 0.f) {
      const float d = glm::length(s->node().position() - listenerPosition_);
      // The flat share is not attenuated: with a blend of 0.5 and a distance gain of 0.2, the
      // factor is 0.5 + 0.1 = 0.6.
      gain *= (1.f - blend) + blend * DistanceGain(s->rolloff, s->minDistance, s->maxDistance, d);
    }
    st.audibleGain = s->mute ? 0.f : gain;
    if (st.mode == AudioSource::Mode::Scheduled && !st.paused && !st.pausedByAll) {
      if (st.delaySamples <= frames) {  // a delay ending with the block counts as started
        st.mode = AudioSource::Mode::Playing;
        // With a delay of 300 left in a block of 800, the source starts at frame 300 and step 4
        // moves it by the remaining 500.
        playFrom_[i] = st.delaySamples;
        if (st.delaySamples > 0) starts.push_back({st.delaySamples, s});
        st.delaySamples = 0;
      } else {
        st.delaySamples -= frames;
      }
    }
  }

  // 2. Voices follow the software state; those starting inside the block wait for their sample.
  for (size_t i = 0; i < sources_.size(); ++i)
    if (playFrom_[i] == 0) SyncVoice(sources_[i]);

  // 3. Render, splitting the block at each delayed start.
  std::stable_sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.offset < b.offset; });
  // Sorted offsets keep every piece non-negative: starts at 300 and 500 in a block of 800 render
  // 300, 200 and 300 frames. Two starts at the same offset just render nothing between them.
  int64_t done = 0;
  for (const Start& start : starts) {
    RenderFrames(start.offset - done);
    done = start.offset;
    StartVoice(start.source);
  }
  RenderFrames(frames - done);

  // 4. Playback positions advance; clips that ran out stop.
  for (size_t i = 0; i < sources_.size(); ++i) {
    AudioSource* s = sources_[i];
    auto& st = s->state_;
    if (st.mode != AudioSource::Mode::Playing || st.paused || st.pausedByAll || !s->clip_) continue;
    const double clipFrames = static_cast<double>(s->clip_->samples());
    // Output frames become clip frames: 800 of them at pitch 2, for a 24000 Hz clip on a 48000 Hz
    // output, move the position by 800.
    st.position += double(frames - playFrom_[i]) * SafePitch(*s) * s->clip_->frequency() / sampleRate_;
    if (st.position < clipFrames) continue;
    if (s->loop && clipFrames > 0) {
      // The overshoot carries into the next round, so loops keep time: 1030 in a clip of 1000
      // frames becomes 30. An empty clip cannot loop and takes the other branch, which also avoids
      // a remainder by zero.
      st.position = std::fmod(st.position, clipFrames);
    } else {
      st.mode = AudioSource::Mode::Stopped;
      st.position = 0;
      ReleaseVoice(s, true);
    }
  }
  clock_ += static_cast<uint64_t>(frames);

  // 5. Housekeeping: finished device voices return to the pool; buffers of dead clips go.
  if (al_) {
    std::erase_if(draining_, [this](int v) {
      // A voice that is still sounding stays in the list and is asked again on the next Advance.
      if (!al_->Finished(v)) return false;
      al_->ReleaseVoice(v);
      return true;
    });
    // Measured on the sample clock, buffers are collected once more than two seconds have passed
    // since the last time, not on every frame.
    if (clock_ - lastCollect_ > static_cast<uint64_t>(sampleRate_) * 2) {
      lastCollect_ = clock_;
      al_->CollectBuffers();
    }
  }
}

}  // namespace engine
