/*
 * Holds mono samples that may arrive after the clip itself, and makes readers wait for them.
 * FromInt16 and FromFloat fill a clip before handing it out, while Pending returns one that stays
 * unready until a producer calls Fill. Fill brings the samples to the clip's length and format,
 * then publishes them through ready_. The sample readers pass through WaitUntilReady before they
 * touch the vectors.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
std::atomic<uint64_t> gNextClipId{1};

bool RateOk(const std::string& name, int rate) {
  if (rate >= AudioClip::kMinSampleRate && rate <= AudioClip::kMaxSampleRate) return true;
  Log::Error("AudioClip " + name + ": sample rate " + std::to_string(rate) + " Hz is outside " +
             std::to_string(AudioClip::kMinSampleRate) + ".." + std::to_string(AudioClip::kMaxSampleRate));
  return false;
}
}  // namespace

AudioClip::AudioClip(std::string name, Format format, int sampleRate, size_t frames)
    : name_(std::move(name)), format_(format), sampleRate_(sampleRate), frames_(frames), id_(gNextClipId++) {}

std::shared_ptr<AudioClip> AudioClip::FromInt16(std::string name, std::vector<int16_t> samples, int sampleRate) {
  if (!RateOk(name, sampleRate)) return nullptr;
  auto clip = std::make_shared<AudioClip>(std::move(name), Format::Int16, sampleRate, samples.size());
  clip->Fill(std::move(samples));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromFloat(std::string name, std::vector<float> samples, int sampleRate) {
  if (!RateOk(name, sampleRate)) return nullptr;
  auto clip = std::make_shared<AudioClip>(std::move(name), Format::Float32, sampleRate, samples.size());
  clip->Fill(std::move(samples));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Pending(std::string name, Format format, int sampleRate, size_t frames) {
  if (!RateOk(name, sampleRate)) return nullptr;
  return std::make_shared<AudioClip>(std::move(name), format, sampleRate, frames);
}

void AudioClip::SetProducer(std::function<void()> onWant, std::function<void()> onRead) {
  onWant_ = std::move(onWant);
  onRead_ = std::move(onRead);
}

void AudioClip::Want() const {
  if (!ready() && onWant_) onWant_();
}

// onRead_ may fill the clip on this very thread, hence the second ready() check. It has to run
// before mutex_ is taken, because Fill ends in MarkReady, which locks the same non-recursive
// mutex.
void AudioClip::WaitUntilReady() const {
  if (ready()) return;
  if (onRead_) onRead_();
  if (ready()) return;
  std::unique_lock lock(mutex_);
  filled_.wait(lock, [this] { return ready(); });
}

std::span<const int16_t> AudioClip::int16Data() const {
  WaitUntilReady();
  return pcm16_;
}

std::span<const float> AudioClip::floatData() const {
  WaitUntilReady();
  return pcmFloat_;
}

float AudioClip::SampleAt(size_t frame) const {
  WaitUntilReady();
  if (frame >= frames_) return 0.f;
  return format_ == Format::Int16 ? pcm16_[frame] / 32768.f : pcmFloat_[frame];
}

// The flag changes under the lock so that a reader between its ready() test and its sleep cannot
// miss the notification. The release store pairs with the acquire load in ready(), making the
// sample vectors visible first.
void AudioClip::MarkReady() {
  {
    std::lock_guard lock(mutex_);
    ready_.store(true, std::memory_order_release);
  }
  filled_.notify_all();
}

// A clip is filled once; calls after it is ready are ignored. For a float clip, -32768 becomes -1
// and 16384 becomes 0.5.
void AudioClip::Fill(std::vector<int16_t> samples) {
  if (ready()) return;
  samples.resize(frames_, 0);
  if (format_ == Format::Int16) {
    pcm16_ = std::move(samples);
  } else {
    pcmFloat_.resize(frames_);
    std::transform(samples.begin(), samples.end(), pcmFloat_.begin(), [](int16_t s) { return s / 32768.f; });
  }
  MarkReady();
}

void AudioClip::Fill(std::vector<float> samples) {
  if (ready()) return;
  samples.resize(frames_, 0.f);
  if (format_ == Format::Float32) {
    pcmFloat_ = std::move(samples);
  } else {
    pcm16_.resize(frames_);
    // Clamping comes first because a value beyond full scale would not fit 16 bits: 1.5 becomes 1
    // and then 32767, and -1 becomes -32767.
    std::transform(samples.begin(), samples.end(), pcm16_.begin(), [](float s) {
      return static_cast<int16_t>(std::lrint(std::clamp(s, -1.f, 1.f) * 32767.f));
    });
  }
  MarkReady();
}

}  // namespace engine
