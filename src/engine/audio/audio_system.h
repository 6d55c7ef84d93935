#pragma once
// The scene's audio: sources follow their nodes, the listener follows the active
// AudioListener, and the audio clock advances by the real length of every frame.
//
//   AudioSystem::Install(scene, /*headless=*/true);   // once, by the app or a test
//
// Outputs:
//  - Device: the default OpenAL output (window runs). Voices start at the frame's audio stage.
//  - Loopback: an OpenAL Soft loopback device that this system renders itself, exactly the
//    samples of each frame's real delta, so playback follows the simulated clock to the sample
//    (a delayed start lands on its exact sample inside the frame). The mix can be captured,
//    and is rendered only while it is: the voices catch up with their sources when a capture
//    starts.
//  - Silent: no device could be opened (one warning): sources keep their state in software
//    (isPlaying, time, delays, clip ends) exactly as with a device, so game logic is unchanged.
//
// Source state is always kept by the system in software on the audio clock; OpenAL voices are
// handed only to sources that are playing, so hundreds of idle sources cost nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace engine {

class AlOutput;
class AudioListener;
class AudioSource;
class Scene;

enum class AudioOutputKind { Device, Loopback, Silent };

struct AudioSettings {
  AudioOutputKind output = AudioOutputKind::Loopback;
  int sampleRate = 48000;  // loopback and silent; a device may choose its own
  int maxVoices = 128;     // sources sounding at once; more play on silently
  // Head-related filtering for headphones, so a sound behind reads as behind (an output device
  // only: the loopback mix stays plain stereo, the same on every machine). Off by default.
  bool hrtf = false;
};

// Mixed output of a loopback device: interleaved stereo floats.
struct AudioCapture {
  int sampleRate = 48000;
  int channels = 2;
  std::vector<float> samples;
  double seconds() const { return channels > 0 && sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0; }
  float Peak(double fromSeconds = 0, double toSeconds = 1e9) const;  // max |sample| in the span
  float Rms(double fromSeconds = 0, double toSeconds = 1e9) const;
};

class AudioSystem {
 public:
  // Opens the output (loopback when headless, else the default device) and hangs the system
  // on the scene (owned by it). Calling it again returns the installed system.
  static AudioSystem& Install(Scene& scene, bool headless, bool hrtf = false);
  static AudioSystem& Install(Scene& scene, const AudioSettings& settings);
  static AudioSystem* Of(const Scene& scene);
  static AudioSystem* Current();  // of Scene::current(), or null

  AudioSystem(Scene* scene, const AudioSettings& settings);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // ---- what is running
  AudioOutputKind output() const { return output_; }  // Silent when no device could be opened
  int sampleRate() const { return sampleRate_; }       // output frames per second
  uint64_t clockFrames() const { return clock_; }      // audio clock, output frames since install
  double clockSeconds() const { return double(clock_) / sampleRate_; }

  // ---- listener
  float listenerVolume() const { return listenerVolume_; }
  void SetListenerVolume(float volume);  // clamped to 0..1
  // The player's master volume, heard on top of the listener volume (which the game's sound
  // setting switches between 0 and 1), so neither overrides the other. Clamped to 0..1.
  float masterVolume() const { return masterVolume_; }
  void SetMasterVolume(float volume);
  // Head-related filtering for headphones, as the player asked for it: applied to an output
  // device that supports it, kept (and reported) as asked elsewhere; a loopback mix stays plain
  // stereo whatever is asked. `hrtfActive` says whether the device filters now.
  bool hrtf() const { return hrtf_; }
  void SetHrtf(bool on);
  bool hrtfActive() const;
  AudioListener* activeListener() const { return listeners_.empty() ? nullptr : listeners_.back(); }

  // ---- global pause (the game's pause menu, the app going to the background)
  // Pauses every source playing now; UnPauseAll resumes exactly those.
  void PauseAll();
  void UnPauseAll();
  // The app went to the background (true) or came back: a real device stops mixing meanwhile.
  void SetApplicationPaused(bool paused);

  // ---- loopback capture, for tests and recordings
  void StartCapture(double maxSeconds = 600);
  AudioCapture StopCapture();
  bool capturing() const { return capturing_; }

  // ---- the frame
  // The Audio stage: advances the clock to the scene's real time.
  void Update();
  // Advances the audio clock by `frames` output frames, rendering them on a loopback device.
  void Advance(int64_t frames);

  size_t sourceCount() const { return sources_.size(); }
  int voicesInUse() const;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void AddListener(AudioListener* listener);
  void RemoveListener(AudioListener* listener);
  void ReleaseVoice(AudioSource* source, bool letFinish);
  void SyncListener();
  void SyncVoice(AudioSource* source);
  void StartVoice(AudioSource* source);
  void RenderFrames(int64_t frames);

  Scene* scene_ = nullptr;
  AudioOutputKind output_ = AudioOutputKind::Silent;
  int sampleRate_ = 48000;
  bool hrtf_ = false;
  std::unique_ptr<AlOutput> al_;
  int hook_ = 0;
  uint64_t clock_ = 0;
  double clockOrigin_ = 0;  // scene real time at install
  float listenerVolume_ = 1.f;
  float masterVolume_ = 1.f;
  Vec3 listenerPosition_{0.f};  // kept when no listener is active
  Quat listenerRotation_{1.f, 0.f, 0.f, 0.f};
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::vector<int> draining_;  // device voices left to finish a clip that ended in software
  std::vector<float> scratch_;
  std::vector<int64_t> playFrom_;  // per source: the frame of this block it sounds from
  bool capturing_ = false;
  size_t captureLimit_ = 0;  // floats
  AudioCapture capture_;
  bool warnedVoices_ = false;
  uint64_t lastCollect_ = 0;
};

}  // namespace engine
