/*
 * Keeps the playback state of one sound and leaves the moving of it to the AudioSystem. Calls such
 * as Play, Stop and SetTime only edit state_ and raise its serial; the system's next Advance
 * compares that serial with the one its voice was started with and restarts the voice if they
 * differ. OnEnable registers the source with the scene's system, and disabling or destroying it
 * takes it out again, so the system holds no stale pointer.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

// The range is repaired first: lo is at least 0.001, so the division is defined, and hi is never
// below lo. With distances 1 and 21, linear gives 0.5 at 11; logarithmic gives 0.25 at 4 and stays
// at 1/21 beyond 21.
float DistanceGain(AudioRolloff rolloff, float minDistance, float maxDistance, float distance) {
  const float lo = std::max(minDistance, 1e-3f);
  const float hi = std::max(maxDistance, lo);
  if (!(distance > lo)) return 1.f;  // also for NaN
  if (rolloff == AudioRolloff::Linear) {
    if (distance >= hi || hi <= lo) return 0.f;
    return 1.f - (distance - lo) / (hi - lo);
  }
  return lo / std::min(distance, hi);
}

AudioSource::~AudioSource() { Unregister(); }

void AudioSource::Unregister() {
  if (state_.system) state_.system->Unregister(this);
}

void AudioSource::OnEnable() {
  if (AudioSystem* system = AudioSystem::Of(scene())) system->Register(this);
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
  Stop();
  Unregister();
}

void AudioSource::OnDestroy() { Unregister(); }

void AudioSource::SetClip(AudioClipPtr clip) {
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::Restart(Mode mode, int64_t delaySamples) {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on " + (nodePtr() ? node().Path() : std::string("a detached node")) +
                 ": cannot play a disabled audio source");
    return;
  }
  if (!clip_) {
    Log::Warning("AudioSource on " + node().Path() + ": no clip to play");
    return;
  }
  clip_->Want();  // still being made: made before the clips nobody plays yet
  // A stopped source keeps its position, which is how a SetTime before Play takes effect.
  if (state_.mode != Mode::Stopped) state_.position = 0;
  state_.mode = delaySamples > 0 ? Mode::Scheduled : mode;
  state_.delaySamples = std::max<int64_t>(0, delaySamples);
  state_.paused = false;
  state_.pausedByAll = false;
  ++state_.serial;
}

void AudioSource::Play() { Restart(Mode::Playing, 0); }

void AudioSource::PlayDelayed(float delaySeconds) {
  const int rate = state_.system ? state_.system->sampleRate() : 48000;
  const double delay = std::isfinite(delaySeconds) ? std::max(0.f, delaySeconds) : 0.0;
  // Half a second at 48000 Hz is 24000 output samples. With a zero delay the mode is still
  // Scheduled until the next Advance turns it into Playing.
  Restart(Mode::Scheduled, std::llround(delay * rate));
}

void AudioSource::Pause() {
  if (state_.mode != Mode::Stopped) state_.paused = true;
}

void AudioSource::UnPause() { state_.paused = false; }

void AudioSource::Stop() {
  state_.mode = Mode::Stopped;
  state_.position = 0;
  state_.delaySamples = 0;
  state_.paused = false;
  state_.pausedByAll = false;
  ++state_.serial;
}

float AudioSource::time() const {
  if (!clip_ || clip_->frequency() <= 0) return 0.f;
  return static_cast<float>(state_.position / clip_->frequency());
}

void AudioSource::SetTime(float seconds) {
  if (!clip_ || !std::isfinite(seconds)) return;
  // Seeks stop at the last frame, not the end: 10 seconds into a 44100-frame clip at 44100 Hz
  // lands on frame 44099.
  const double last = clip_->samples() > 0 ? double(clip_->samples() - 1) : 0.0;
  state_.position = std::clamp(double(seconds) * clip_->frequency(), 0.0, last);
  ++state_.serial;
}

}  // namespace engine
