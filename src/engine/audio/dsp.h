#pragma once
// Building blocks of the synthesizer. Small, allocation-free per sample, deterministic.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine::dsp {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// SplitMix64: tiny, fast, and the same on every platform (std distributions are not).
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Unit() { return static_cast<float>(Next() >> 40) * (1.f / 16777216.f); }  // [0, 1)
  float Signed() { return Unit() * 2.f - 1.f; }                                    // [-1, 1)
  float Between(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint64_t state_;
};

// Seeds for sub-streams: (seed, a, b, c) -> an independent generator state.
uint64_t MixSeed(uint64_t seed, uint64_t a, uint64_t b = 0, uint64_t c = 0);
// A repeatable random value in [-1, 1] for an integer position (random LFO steps).
float HashSigned(uint64_t seed, int64_t index);

// sin(2 pi phase) from a table; phase in cycles, any value.
float Sine(double phase);
// Band-limited step correction for saw and square edges (PolyBLEP).
inline float PolyBlep(double t, double dt) {
  if (dt <= 0) return 0.f;
  if (t < dt) {
    t /= dt;
    return static_cast<float>(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return static_cast<float>(t * t + t + t + 1.0);
  }
  return 0.f;
}

// Pink noise from white (Paul Kellet's refined filter), about the level of the white input.
class PinkFilter {
 public:
  float Process(float white) {
    b0_ = 0.99886f * b0_ + white * 0.0555179f;
    b1_ = 0.99332f * b1_ + white * 0.0750759f;
    b2_ = 0.96900f * b2_ + white * 0.1538520f;
    b3_ = 0.86650f * b3_ + white * 0.3104856f;
    b4_ = 0.55000f * b4_ + white * 0.5329522f;
    b5_ = -0.7616f * b5_ - white * 0.0168980f;
    const float pink = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + white * 0.5362f;
    b6_ = white * 0.115926f;
    return pink * 0.11f;
  }

 private:
  float b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
};

// Brown (red) noise: leaky integration of white.
class BrownFilter {
 public:
  float Process(float white) {
    y_ = (y_ + 0.02f * white) / 1.02f;
    return y_ * 3.5f;
  }

 private:
  float y_ = 0;
};

enum class FilterKind { Lowpass, Highpass, Bandpass };

// One-pole low/high-pass (6 dB per octave).
class OnePole {
 public:
  void Set(FilterKind kind, double cutoffHz, double sampleRate) {
    kind_ = kind;
    a_ = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoffHz / sampleRate));
  }
  float Process(float x) {
    y_ += a_ * (x - y_);
    return kind_ == FilterKind::Highpass ? x - y_ : y_;
  }

 private:
  FilterKind kind_ = FilterKind::Lowpass;
  float a_ = 1.f, y_ = 0.f;
};

// RBJ cookbook biquad, transposed direct form II; the band-pass has 0 dB at its centre.
class Biquad {
 public:
  void Set(FilterKind kind, double cutoffHz, double q, double sampleRate);
  float Process(float x) {
    const float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float z1_ = 0, z2_ = 0;
};

// Feedback echo.
class Echo {
 public:
  Echo(int delaySamples, float feedback, float mix)
      : buffer_(static_cast<size_t>(std::max(1, delaySamples)), 0.f), feedback_(feedback), mix_(mix) {}
  float Process(float x) {
    const float delayed = buffer_[pos_];
    buffer_[pos_] = x + delayed * feedback_;
    if (++pos_ == buffer_.size()) pos_ = 0;
    return x + mix_ * delayed;
  }

 private:
  std::vector<float> buffer_;
  size_t pos_ = 0;
  float feedback_, mix_;
};

// A mono Schroeder-Moorer reverb (eight damped combs into four all-passes, after Freeverb).
class Reverb {
 public:
  Reverb(double sampleRate, float size, float damping, float mix);
  float Process(float x);

 private:
  struct Comb {
    std::vector<float> buffer;
    size_t pos = 0;
    float store = 0;
  };
  struct Allpass {
    std::vector<float> buffer;
    size_t pos = 0;
  };
  std::array<Comb, 8> combs_;
  std::array<Allpass, 4> allpasses_;
  float feedback_, damp_, mix_;
};

}  // namespace engine::dsp
