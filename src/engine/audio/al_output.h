#pragma once
// The OpenAL Soft side of the audio system: a device and context (the default output, or a
// loopback device the loop renders itself), a pool of voices (AL sources) handed to playing
// sources only, and one AL buffer per clip played. Engine coordinates come in (x right, y up,
// z forward); OpenAL is right-handed with -z forward, so z is mirrored here and nowhere else.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

namespace engine {

class AlOutput {
 public:
  enum class Kind { Device, Loopback };
  // Null, with the reason in `error`, when the device cannot be opened.
  // `hrtf` asks a device for head-related filtering; a loopback device never gets it.
  static std::unique_ptr<AlOutput> Open(Kind kind, int sampleRate, int maxVoices, bool hrtf, std::string* error);
  ~AlOutput();
  AlOutput(const AlOutput&) = delete;
  AlOutput& operator=(const AlOutput&) = delete;

  Kind kind() const { return kind_; }
  int sampleRate() const { return sampleRate_; }
  // OpenAL has one current context per process: every entry point below makes ours current.
  void MakeCurrent();

  // ---- voices
  int AcquireVoice();  // -1 when the pool is exhausted
  void ReleaseVoice(int voice);  // stops it and unbinds its buffer
  struct VoiceParams {
    float gain = 1.f;       // linear, distance attenuation included
    float pitch = 1.f;
    bool loop = false;
    bool relative = true;   // listener-relative (2D) or world position (3D)
    Vec3 position{0.f};     // engine coordinates
    float radius = 0.f;     // units; a radius reaching the listener spreads the sound all around
  };
  void SetParams(int voice, const VoiceParams& params);
  // Binds the clip (uploading it on first use), seeks to `offsetFrames` and plays.
  void Start(int voice, const AudioClipPtr& clip, size_t offsetFrames);
  void Pause(int voice);
  void Resume(int voice);
  bool Finished(int voice);  // the AL source reached its end by itself

  // ---- listener and device
  void SetListener(const Vec3& position, const Vec3& forward, const Vec3& up, float gain);
  // Loopback only: mixes `frames` stereo float frames into `out` (2 * frames floats).
  void Render(float* out, int frames);
  void SetDevicePaused(bool paused);
  // Head-related filtering switched on a running device (ALC_SOFT_HRTF resets it in place, the
  // voices keep playing). False when it cannot be asked for: a loopback device, or a device
  // without the extension.
  bool SetHrtf(bool on);
  // Whether the device filters for headphones now (it may refuse, e.g. for speakers).
  bool hrtfActive() const;
  // Deletes the buffers of clips that no longer exist.
  void CollectBuffers();
  size_t bufferCount() const { return buffers_.size(); }

 private:
  AlOutput() = default;
  unsigned BufferFor(const AudioClipPtr& clip);

  struct Voice {
    unsigned source = 0;
    bool inUse = false;
    uint64_t clipId = 0;
    VoiceParams last;
    bool fresh = true;  // params never sent
  };
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    unsigned buffer = 0;
  };
  Kind kind_ = Kind::Device;
  int sampleRate_ = 48000;
  int maxVoices_ = 128;
  void* device_ = nullptr;   // ALCdevice*: kept opaque, its tag differs across OpenAL Soft versions
  void* context_ = nullptr;  // ALCcontext*
  bool hasRadius_ = false;
  bool hasFloat_ = false;
  void* render_ = nullptr;        // alcRenderSamplesSOFT
  void* pauseDevice_ = nullptr;   // alcDevicePauseSOFT
  void* resumeDevice_ = nullptr;  // alcDeviceResumeSOFT
  void* resetDevice_ = nullptr;   // alcResetDeviceSOFT, present with ALC_SOFT_HRTF
  std::vector<Voice> voices_;
  std::vector<int> freeVoices_;
  // What the listener was last given: the browser's OpenAL moves every source's panner on each
  // listener call, so unchanged values are not sent again.
  struct Listener {
    Vec3 position{}, forward{}, up{};
    float gain = 0.f;
    bool sent = false;
  } listener_;
  std::unordered_map<uint64_t, Buffer> buffers_;
};

}  // namespace engine
