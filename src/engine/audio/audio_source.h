#pragma once
// A sound on a node: one clip, played now or after a delay, paused, stopped, looped, heard
// flat (2D) or from the node's position (3D).
//
//   auto* src = node->AddComponent<AudioSource>();
//   src->SetClip(clip);
//   src->playOnAwake = false;
//   src->spatialBlend = 1.f;   // from the node's position
//   src->PlayDelayed(1.f);
//
// The state the game reads (isPlaying, time, the end of a clip, delayed starts) is kept here
// and advanced by the scene's AudioSystem on the audio clock, which is the simulated clock in
// headless runs; with no audio device at all it advances the same way, silently. A source
// needs an installed AudioSystem for its playback to advance.
//
// Rules, as the platform has them:
//  - Play() restarts a playing or paused source from the beginning; a stopped source starts at
//    `time` (0 unless set). Only an enabled source on an active node plays (else a warning).
//  - isPlaying is true from Play() or PlayDelayed() (also while the delay runs) until Stop(),
//    the end of a non-looping clip or a pause. time is 0 after Stop() and at a clip's end, and
//    holds still during a delay.
//  - Pause() holds the position, UnPause() resumes; the audio system's PauseAll/UnPauseAll
//    pause the sources then playing and resume only those, so a source the game paused itself
//    stays paused through a global pause and resume.
//  - When the node goes inactive or the source is disabled or destroyed, it stops (position
//    0); becoming enabled and active again plays it from the start only with playOnAwake.
//  - SetClip() stops the source.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioSystem;

enum class AudioRolloff { Logarithmic, Linear };

// Gain of a 3D sound at `distance` units. Logarithmic: minDistance / distance, no further
// attenuation past maxDistance. Linear: 1 at minDistance down to 0 at maxDistance.
float DistanceGain(AudioRolloff rolloff, float minDistance, float maxDistance, float distance);

class AudioSource : public Behaviour<AudioSource> {
 public:
  // ---- settings, read by the audio system every frame
  float volume = 1.f;         // 0..1
  float pitch = 1.f;          // playback rate, 0..8 (2 = an octave up, twice as fast)
  bool loop = false;
  bool mute = false;          // silent, but plays on and keeps time
  float spatialBlend = 0.f;   // 0: flat 2D, listener-relative; 1: from the node's position
  AudioRolloff rolloff = AudioRolloff::Logarithmic;
  float minDistance = 1.f;    // units; full volume within
  float maxDistance = 500.f;  // units; see DistanceGain
  bool playOnAwake = true;    // plays each time it becomes enabled and active

  const AudioClipPtr& clip() const { return clip_; }
  void SetClip(AudioClipPtr clip);

  // ---- playback
  void Play();
  void PlayDelayed(float delaySeconds);  // <= 0: now
  void Pause();
  void UnPause();
  void Stop();
  bool isPlaying() const { return state_.mode != Mode::Stopped && !state_.paused && !state_.pausedByAll; }
  bool isPaused() const { return state_.mode != Mode::Stopped && (state_.paused || state_.pausedByAll); }
  bool isScheduled() const { return state_.mode == Mode::Scheduled; }  // playing, its delay still running
  float time() const;                  // playback position in seconds of the clip
  void SetTime(float seconds);         // seeks, clamped to the clip
  double positionFrames() const { return state_.position; }
  // What the listener gets of it: volume, mute and distance (listener volume excluded).
  float audibleGain() const { return state_.audibleGain; }

  // ---- lifecycle
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  ~AudioSource() override;
  std::string TypeName() const override { return "AudioSource"; }

 private:
  friend class AudioSystem;
  enum class Mode { Stopped, Scheduled, Playing };
  // Run-time state; a clone starts stopped and unregistered.
  struct State {
    Mode mode = Mode::Stopped;
    bool paused = false;          // by Pause()
    bool pausedByAll = false;     // by AudioSystem::PauseAll()
    double position = 0;          // clip frames
    int64_t delaySamples = 0;     // output samples left before a scheduled start
    uint32_t serial = 0;          // bumped by every (re)start or seek: the voice must follow
    float audibleGain = 0.f;
    AudioSystem* system = nullptr;
    int slot = -1;                // index in the system's source list
    int voice = -1;               // the OpenAL voice while it has one
    uint32_t voiceSerial = 0;     // the serial the voice was started with
    bool voicePaused = false;
    State() = default;
    State(const State&) {}
    State& operator=(const State&) { return *this; }
  };
  void Restart(Mode mode, int64_t delaySamples);
  void Unregister();

  AudioClipPtr clip_;
  State state_;
};

}  // namespace engine
