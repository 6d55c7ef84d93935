#pragma once
// A clip: mono PCM (16-bit or float) at a sample rate, shared by reference between sources.
//
//   auto clip = AudioClip::FromFloat("beep", samples, 44100);
//   source->SetClip(clip);
//
// A clip can also be made before its samples exist (a sound still being synthesized on a
// worker): its name, rate and length are known at once, and reading its samples waits until
// the producer has filled them. Sources may hold and play such a clip; the device receives the
// samples the first time the clip is played.
//
// Where nothing makes clips beside the game (no threads), their producer can hear of it: Want()
// (a source is about to play it) lets it make the clip sooner, and a read of a still pending
// clip asks it to make the clip at once instead of waiting for a thread that is not there.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  enum class Format { Int16, Float32 };
  static constexpr int kMinSampleRate = 8000;
  static constexpr int kMaxSampleRate = 192000;

  // Null (with an error logged) for a sample rate outside [kMinSampleRate, kMaxSampleRate].
  static std::shared_ptr<AudioClip> FromInt16(std::string name, std::vector<int16_t> samples, int sampleRate);
  static std::shared_ptr<AudioClip> FromFloat(std::string name, std::vector<float> samples, int sampleRate);
  // A clip of `frames` samples whose data arrives through Fill(); until then readers wait.
  static std::shared_ptr<AudioClip> Pending(std::string name, Format format, int sampleRate, size_t frames);

  // ---- what it is (available at once, even while pending)
  const std::string& name() const { return name_; }
  Format format() const { return format_; }
  int frequency() const { return sampleRate_; }      // samples per second
  size_t samples() const { return frames_; }         // mono sample frames
  double length() const { return sampleRate_ > 0 ? double(frames_) / sampleRate_ : 0.0; }  // seconds
  uint64_t id() const { return id_; }                // unique in the process

  // ---- the data (waits while pending)
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  void WaitUntilReady() const;
  // A source is about to play it: a pending clip is made before the others.
  void Want() const;
  std::span<const int16_t> int16Data() const;  // empty for a float clip
  std::span<const float> floatData() const;    // empty for a 16-bit clip
  float SampleAt(size_t frame) const;          // -1..1; 0 past the end

  // ---- producer side of a pending clip; a size that does not match is padded or cut
  void Fill(std::vector<int16_t> samples);
  void Fill(std::vector<float> samples);
  // Set before the clip is handed out: called (on the reader's thread, never with the clip's
  // lock held) on Want(), and on a read while pending, before the read waits.
  void SetProducer(std::function<void()> onWant, std::function<void()> onRead);

  AudioClip(std::string name, Format format, int sampleRate, size_t frames);

 private:
  void MarkReady();

  std::string name_;
  Format format_;
  int sampleRate_;
  size_t frames_;
  uint64_t id_;
  std::vector<int16_t> pcm16_;
  std::vector<float> pcmFloat_;
  std::function<void()> onWant_, onRead_;
  std::atomic<bool> ready_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable filled_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
