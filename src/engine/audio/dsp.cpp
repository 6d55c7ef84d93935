/*
 * Produces sines, repeatable random values, filter coefficients and reverb, one sample or setting
 * at a time. Sines read one shared table, built on first use; random values depend on their
 * arguments alone. Filters and reverbs carry history between samples, so one instance must serve
 * one signal, fed in order.
 */
#include "engine/audio/dsp.h"

namespace engine::dsp {

namespace {
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;

// The extra last entry closes the cycle, so interpolation in Sine can read i + 1 at i = 4095.
const std::array<float, kTableSize + 1>& SineTable() {
  static const auto table = [] {
    std::array<float, kTableSize + 1> t{};
    for (int i = 0; i <= kTableSize; ++i) t[i] = static_cast<float>(std::sin(kTwoPi * i / kTableSize));
    return t;
  }();
  return table;
}
}  // namespace

uint64_t MixSeed(uint64_t seed, uint64_t a, uint64_t b, uint64_t c) {
  Rng r(seed ^ 0x51ED2701A3C4F00Dull);
  uint64_t h = r.Next();
  for (uint64_t v : {a, b, c}) {
    Rng s(h ^ (v * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull));
    h = s.Next();
  }
  return h;
}

float HashSigned(uint64_t seed, int64_t index) {
  Rng r(MixSeed(seed, static_cast<uint64_t>(index)));
  return r.Signed();
}

float Sine(double phase) {
  const auto& table = SineTable();
  // Truncation is floor for the positive phases oscillators use; negatives (phase
  // modulation) take the slow path.
  double p = phase >= 0 ? phase - static_cast<double>(static_cast<int64_t>(phase)) : phase - std::floor(phase);
  // Phase -0.25 becomes p = 0.75 and x = 3072, three quarters through the table, giving -1.
  const double x = p * kTableSize;
  const int i = static_cast<int>(x);
  const float f = static_cast<float>(x - i);
  return table[i] + (table[i + 1] - table[i]) * f;
}

void Biquad::Set(FilterKind kind, double cutoffHz, double q, double sampleRate) {
  // Clamping below half the sample rate, 23520 Hz at 48000, keeps w0 under pi and alpha positive,
  // so a0 stays above 1.
  const double w0 = kTwoPi * std::clamp(cutoffHz, 1.0, 0.49 * sampleRate) / sampleRate;
  const double cw = std::cos(w0), sw = std::sin(w0);
  const double alpha = sw / (2.0 * std::max(q, 0.01));
  double b0, b1, b2;
  switch (kind) {
    case FilterKind::Lowpass:
      b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2;
      break;
    case FilterKind::Highpass:
      b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2;
      break;
    default:
      b0 = alpha, b1 = 0, b2 = -alpha;
      break;
  }
  const double a0 = 1 + alpha;
  b0_ = static_cast<float>(b0 / a0);
  b1_ = static_cast<float>(b1 / a0);
  b2_ = static_cast<float>(b2 / a0);
  a1_ = static_cast<float>(-2 * cw / a0);
  a2_ = static_cast<float>((1 - alpha) / a0);
}

Reverb::Reverb(double sampleRate, float size, float damping, float mix) {
  // Freeverb's tunings at 44.1 kHz, scaled to the clip's rate.
  static const int kComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kAllpass[4] = {556, 441, 341, 225};
  const double scale = sampleRate / 44100.0;
  // 1116 samples at 44.1 kHz become 1214 at 48 kHz. A line holds at least one sample because
  // Process reads before it wraps.
  for (int i = 0; i < 8; ++i) combs_[i].buffer.assign(std::max<size_t>(1, size_t(kComb[i] * scale)), 0.f);
  for (int i = 0; i < 4; ++i) allpasses_[i].buffer.assign(std::max<size_t>(1, size_t(kAllpass[i] * scale)), 0.f);
  // Size 0 to 1 gives feedback 0.7 to 0.98; it must stay below 1 for the tail to die away.
  feedback_ = 0.7f + 0.28f * size;
  damp_ = 0.4f * damping;
  mix_ = mix;
}

float Reverb::Process(float x) {
  const float in = x * 0.015f;
  float wet = 0.f;
  for (auto& c : combs_) {
    const float out = c.buffer[c.pos];
    // Smoothing inside the loop makes high frequencies fade faster than low ones.
    c.store = out * (1.f - damp_) + c.store * damp_;
    c.buffer[c.pos] = in + c.store * feedback_;
    if (++c.pos == c.buffer.size()) c.pos = 0;
    wet += out;
  }
  for (auto& a : allpasses_) {
    const float buffered = a.buffer[a.pos];
    const float out = buffered - wet;
    a.buffer[a.pos] = wet + buffered * 0.5f;
    if (++a.pos == a.buffer.size()) a.pos = 0;
    wet = out;
  }
  return x * (1.f - mix_) + wet * 3.f * mix_;
}

}  // namespace engine::dsp
