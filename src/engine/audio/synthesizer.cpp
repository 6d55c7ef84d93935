/*
 * Renders a checked SoundRecipe into 16-bit clips, one per variant. For each layer of a variant,
 * ResolveLayer draws its ranges, Schedule lists the instances to play, and RenderInstance adds
 * each one to a shared float buffer. That mix then passes through the filters, echo, reverb, DC
 * removal, edge treatment and Normalize before ToPcm16 converts it. All randomness comes from
 * seeds derived from the recipe, so the number and order of draws are part of the result: changing
 * them changes existing sounds, and kSynthesizerVersion has to change too or caches keep the old
 * ones.
 */
#include "engine/audio/synthesizer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/dsp.h"

namespace engine {

namespace {

using dsp::Rng;
// 32 samples last about 0.73 ms at 44100 Hz. Pitch and gain are interpolated inside a block, while
// filter settings stay fixed for its length.
constexpr int kBlock = 32;  // control rate: ramps, LFOs and filter settings move per block

float Draw(const SynthRange& r, Rng& rng) {
  // Always draw, so turning a number into a range does not shift the draws after it.
  const float u = rng.Unit();
  // With equal ends the draw has no effect, so a plain number comes back exactly.
  return r.lo + (r.hi - r.lo) * u;
}

float Falling(SynthCurve curve, float x) {  // 1 -> 0 over x in [0, 1]
  x = std::clamp(x, 0.f, 1.f);
  if (curve == SynthCurve::Linear) return 1.f - x;
  constexpr float kFloor = 0.006737947f;  // e^-5: an exponential fall that still ends at 0
  // Shifting and rescaling by the floor makes the curve run from exactly 1 to exactly 0. Halfway
  // it is at about 0.076, where the linear curve is at 0.5.
  return (std::exp(-5.f * x) - kFloor) / (1.f - kFloor);
}

struct Ramp {
  float from = 0, to = 0, seconds = -1;
  SynthCurve curve = SynthCurve::Linear;
  bool ramps = false;
  // `t` counts from the instance's start and `length` is its time before the release. Past the end
  // the value is held, and with a zero length the ramp is at its end value at once.
  float At(float t, float length) const {
    if (!ramps) return from;
    const float span = seconds > 0 ? seconds : length;
    const float x = span > 0 ? std::clamp(t / span, 0.f, 1.f) : 1.f;
    // Equal times give equal ratios: from 100 to 400 the halfway value is 200, against 250 on the
    // linear curve. The recipe reader guarantees both ends are above zero.
    if (curve == SynthCurve::Exponential) return from * std::pow(to / from, x);
    return from + (to - from) * x;
  }
};

Ramp Resolve(const SynthRamp& r, Rng& rng) {
  Ramp out;
  out.from = Draw(r.from, rng);
  // Drawn for constants too and then dropped, so turning a constant into a ramp does not move the
  // draws that follow.
  out.to = Draw(r.to, rng);
  if (!r.ramps) out.to = out.from;
  out.seconds = r.seconds;
  out.curve = r.curve;
  out.ramps = r.ramps;
  return out;
}

struct Lfo {
  bool on = false;
  float rate = 0, depth = 0, phase = 0;
  SynthLfoShape shape = SynthLfoShape::Sine;
  uint64_t seed = 0;
  // Depends only on `t` and the fields and keeps no running state, so it can be asked for the same
  // time twice, as happens at block borders.
  float At(float t) const {  // -1..1
    const double p = phase + double(rate) * t;
    const double f = p - std::floor(p);
    switch (shape) {
      case SynthLfoShape::Sine: return dsp::Sine(p);
      // Starts at -1, reaches +1 in the middle of the cycle and returns.
      case SynthLfoShape::Triangle: return static_cast<float>(1.0 - 4.0 * std::fabs(f - 0.5));
      case SynthLfoShape::Square: return f < 0.5 ? 1.f : -1.f;
      case SynthLfoShape::Saw: return static_cast<float>(2.0 * f - 1.0);
      case SynthLfoShape::Random: {
        const auto i = static_cast<int64_t>(std::floor(p));
        // Each whole cycle number hashes to a value, and the cosine blend moves from this one to
        // the next. The end of one cycle is the start of the next, so the curve has no jumps.
        const float a = dsp::HashSigned(seed, i), b = dsp::HashSigned(seed, i + 1);
        const float s = static_cast<float>(0.5 - 0.5 * std::cos(dsp::kPi * f));
        return a + (b - a) * s;
      }
    }
    return 0.f;
  }
};

Lfo Resolve(const SynthLfo& l, Rng& rng, uint64_t seed) {
  Lfo out;
  out.on = l.on;
  // Rate and depth are drawn even when the LFO is off, so switching one on leaves the later draws
  // where they were.
  out.rate = Draw(l.rate, rng);
  out.depth = Draw(l.depth, rng);
  out.phase = l.phase;
  out.shape = l.shape;
  out.seed = seed;
  return out;
}

struct Filter {
  SynthFilterType type = SynthFilterType::Lowpass;
  int order = 2;
  Ramp cutoff;
  float q = 0.7071f;
  Lfo lfo;
  dsp::OnePole onePole;
  dsp::Biquad biquad;
  // No real cutoff is negative, so the first Update always sets the coefficients. Update has to
  // run before Process.
  float current = -1;
  void Update(float t, float length, double rate) {
    float c = cutoff.At(t, length);
    // Depth is in octaves: with a depth of 1 the cutoff swings between half and double its value.
    if (lfo.on) c *= std::exp2(lfo.depth * lfo.At(t));
    // The reader checked only the ramp, and the LFO can push the cutoff beyond those limits.
    c = std::clamp(c, 10.f, static_cast<float>(0.49 * rate));
    // A steady cutoff skips the coefficient work in later blocks.
    if (c == current) return;
    current = c;
    // The cast needs dsp::FilterKind to list its kinds in the same order as SynthFilterType.
    const auto kind = static_cast<dsp::FilterKind>(type);
    if (order == 1) onePole.Set(kind, c, rate);
    else biquad.Set(kind, c, q, rate);
  }
  float Process(float x) { return order == 1 ? onePole.Process(x) : biquad.Process(x); }
};

std::vector<Filter> Resolve(const std::vector<SynthFilter>& defs, Rng& rng, uint64_t seed) {
  std::vector<Filter> out;
  for (size_t i = 0; i < defs.size(); ++i) {
    Filter f;
    f.type = defs[i].type;
    f.order = defs[i].order;
    f.cutoff = Resolve(defs[i].cutoff, rng);
    f.q = Draw(defs[i].q, rng);
    f.lfo = Resolve(defs[i].lfo, rng, dsp::MixSeed(seed, i));
    out.push_back(f);
  }
  return out;
}

// A layer with its ranges drawn for one variant.
struct Layer {
  // Points into the recipe, which must outlive this layer.
  const SynthLayer* def = nullptr;
  Ramp frequency, fmIndex, gain;
  float fmRatio = 1;
  Lfo vibrato, tremolo;
  float start = 0;
  std::vector<Filter> filters;
};

// Schedule goes on drawing from the same `rng` afterwards. Each filter takes five draws (two for
// the cutoff, one for q, two for the LFO), so adding one moves the jitter and vary draws of its
// layer.
Layer ResolveLayer(const SynthLayer& def, Rng& rng, uint64_t seed) {
  Layer l;
  l.def = &def;
  l.frequency = Resolve(def.frequency, rng);
  l.fmRatio = Draw(def.fmRatio, rng);
  l.fmIndex = Resolve(def.fmIndex, rng);
  l.gain = Resolve(def.gain, rng);
  l.vibrato = Resolve(def.vibrato, rng, dsp::MixSeed(seed, 1));
  l.tremolo = Resolve(def.tremolo, rng, dsp::MixSeed(seed, 2));
  l.start = Draw(def.start, rng);
  l.filters = Resolve(def.filters, rng, dsp::MixSeed(seed, 3));
  return l;
}

struct Instance {
  double start = 0;   // seconds
  float length = 0;   // seconds before the release
  float ratio = 1;    // frequency factor
  float gain = 1;
  uint64_t seed = 0;
};

// Lists the starts, applies jitter, then expands each start into the layer's notes, or into one
// instance if there are none. `horizon` is the clip's duration plus the loop crossfade, the whole
// time that gets rendered.
std::vector<Instance> Schedule(const Layer& l, Rng& rng, float duration, float horizon, uint64_t seed) {
  const SynthLayer& def = *l.def;
  const SynthRepeat& rep = def.repeat;
  std::vector<double> starts;
  if (rep.every > 0) {
    if (rep.count > 0) {
      for (int k = 0; k < rep.count; ++k) starts.push_back(l.start + double(k) * rep.every);
    } else {
      const double until = rep.until >= 0 ? rep.until : duration;
      // The end is exclusive: every 0.25 s in a 1 s clip gives 0, 0.25, 0.5 and 0.75. Multiplying
      // by k instead of adding up keeps rounding errors from growing.
      for (int k = 0; l.start + double(k) * rep.every < until; ++k) starts.push_back(l.start + double(k) * rep.every);
    }
  } else {
    starts.push_back(l.start);
  }
  // The amount of jitter is drawn once per variant, and each start then gets its own offset within
  // it. Starts may end up out of order, which does no harm because instances are summed.
  const float jitter = Draw(rep.jitter, rng);
  for (double& s : starts) s = std::max(0.0, s + double(jitter) * rng.Signed());

  float layerLength = def.length;
  // Without an explicit length, a note lasts 0.25 s, a repeated sound lasts until the next regular
  // start, and a single sound fills the rest of the render. In a 2 s loop with a 0.5 s crossfade,
  // a start at 0.5 s gives 2 s.
  const auto lengthFrom = [&](double start) {
    if (layerLength >= 0) return layerLength;
    if (!def.notes.empty()) return 0.25f;
    if (rep.every > 0) return rep.every;
    return static_cast<float>(std::max(0.0, horizon - start));
  };
  const float baseHz = std::max(l.frequency.from, 0.01f);
  std::vector<Instance> out;
  auto add = [&](double start, float length, float ratio, float gain) {
    Instance in{start, length, ratio, gain, 0};
    // These draws happen only when variation is asked for, so switching it on shifts the draws of
    // the instances after it.
    if (def.vary.semitones > 0) in.ratio *= std::exp2(rng.Between(-def.vary.semitones, def.vary.semitones) / 12.f);
    if (def.vary.gainDb > 0) in.gain *= std::pow(10.f, rng.Between(-def.vary.gainDb, def.vary.gainDb) / 20.f);
    // Numbered by the instances kept so far, so a dropped start leaves no gap in the numbering.
    in.seed = dsp::MixSeed(seed, out.size());
    // Nothing begins after the clip's end: in a loop such a start would sound twice.
    if (in.start < duration) out.push_back(in);
  };
  for (double s : starts) {
    if (def.notes.empty()) {
      add(s, lengthFrom(s), 1.f, 1.f);
      continue;
    }
    for (const SynthNote& n : def.notes) {
      // An absolute pitch becomes a factor on the layer's frequency: a 440 Hz note over a 220 Hz
      // layer gives 2. The factor scales the whole frequency ramp, so the note is exact where the
      // ramp begins.
      const float ratio = n.hasPitch ? n.hz / baseHz : std::exp2(n.semitones / 12.f);
      add(s + n.time, n.length >= 0 ? n.length : lengthFrom(s), ratio, n.gain);
    }
  }
  return out;
}

float EnvelopeAt(const SynthEnvelope& e, float length, float t) {
  const auto held = [&](float u) {
    // With a zero attack this test fails at once, so there is no division by zero; the decay test
    // works the same way.
    if (u < e.attack) return u / e.attack;
    u -= e.attack;
    if (u < e.decay) return e.sustain + (1.f - e.sustain) * Falling(e.curve, u / e.decay);
    return e.sustain;
  };
  if (t < length) return held(t);
  if (e.release <= 0) return 0.f;
  // The release falls from the level actually reached. With an attack of 0.1 s and a length of
  // 0.05 s it starts from 0.5, not from the sustain level, which avoids a jump.
  return held(length) * Falling(e.curve, (t - length) / e.release);
}

void RenderInstance(const Layer& l, const Instance& in, int rate, std::vector<float>& mix) {
  const SynthLayer& def = *l.def;
  const auto first = static_cast<size_t>(std::llround(in.start * rate));
  // A start just before the end can round up to the buffer's size, and the subtraction below needs
  // `first` to be inside it.
  if (first >= mix.size()) return;
  // The instance covers its length plus the release and is cut at the end of the buffer, which for
  // a loop includes the crossfade tail.
  const size_t n = std::min<size_t>(static_cast<size_t>(std::llround((double(in.length) + def.envelope.release) * rate)),
                                    mix.size() - first);
  Rng noise(in.seed);
  dsp::PinkFilter pink;
  dsp::BrownFilter brown;
  // A copy for each instance, so filter memory starts fresh and overlapping instances do not
  // disturb each other.
  std::vector<Filter> filters = l.filters;
  Lfo vibrato = l.vibrato, tremolo = l.tremolo;
  // Only the random shape uses the seed. Mixing in the instance's seed gives each instance its own
  // random movement.
  vibrato.seed = dsp::MixSeed(vibrato.seed, in.seed);
  tremolo.seed = dsp::MixSeed(tremolo.seed, in.seed);
  for (auto& f : filters) f.lfo.seed = dsp::MixSeed(f.lfo.seed, in.seed);

  const double invRate = 1.0 / rate;
  const auto frequencyAt = [&](float t) {
    float hz = l.frequency.At(t, in.length) * in.ratio;
    if (vibrato.on) hz *= std::exp2(vibrato.depth * vibrato.At(t) / 12.f);
    // Keeps the phase step below half a cycle per sample, which the phase wrap in the loop below
    // depends on.
    return std::clamp(hz, 0.f, 0.49f * rate);
  };
  const auto gainAt = [&](float t) {
    float g = l.gain.At(t, in.length) * in.gain;
    // Tremolo only lowers the gain: with a depth of 0.5 it moves between 1 and 0.5.
    if (tremolo.on) g *= 1.f - tremolo.depth * (0.5f + 0.5f * tremolo.At(t));
    return g;
  };
  const float driveGain = 1.f + def.drive;
  // Scales the curve so that an input of 1 still comes out as 1: for a drive of 1, tanh(2) is
  // about 0.964 and the factor about 1.037.
  const float driveNorm = def.drive > 0 ? 1.f / std::tanh(driveGain) : 1.f;

  double phase = 0, modPhase = 0;
  float block[kBlock];
  for (size_t b = 0; b < n; b += kBlock) {
    const int m = static_cast<int>(std::min<size_t>(kBlock, n - b));
    // The values at `t1` are the next block's values at `t0`, so the interpolated pitch and gain
    // join up without steps.
    const float t0 = static_cast<float>(b * invRate), t1 = static_cast<float>((b + m) * invRate);

    // Source.
    if (def.source <= SynthSource::Triangle) {
      const double f0 = frequencyAt(t0) * invRate, f1 = frequencyAt(t1) * invRate;
      const float i0 = def.fm ? l.fmIndex.At(t0, in.length) : 0.f, i1 = def.fm ? l.fmIndex.At(t1, in.length) : 0.f;
      for (int i = 0; i < m; ++i) {
        const double w = double(i) / m;
        const double dt = f0 + (f1 - f0) * w;
        double p = phase;
        if (def.fm) {
          // The index is in radians and the phase in cycles, hence the division by 2 pi: an index
          // of pi moves the phase by up to half a cycle.
          p += (i0 + (i1 - i0) * w) * dsp::Sine(modPhase) / dsp::kTwoPi;
          modPhase += dt * l.fmRatio;
          // Drops all whole cycles at once. With a ratio of up to 64 the modulator can advance by
          // some 31 cycles per sample, so subtracting 1 would not be enough.
          modPhase -= static_cast<double>(static_cast<int64_t>(modPhase));
          // Modulation can push the phase outside 0 to 1, where the saw, square and triangle
          // formulas no longer hold.
          p -= std::floor(p);
        }
        float v = 0.f;
        switch (def.source) {
          case SynthSource::Sine:
            if (def.harmonics.empty()) {
              v = dsp::Sine(p);
            } else {
              // Partials at or above 0.49 of the sample rate are left out, as they would fold back
              // as wrong pitches. At 44100 Hz a 1000 Hz tone keeps partial 21 and drops partial
              // 22.
              for (size_t k = 0; k < def.harmonics.size(); ++k)
                if ((k + 1) * dt < 0.49) v += def.harmonics[k] * dsp::Sine(p * double(k + 1));
            }
            break;
          case SynthSource::Saw:
            // PolyBlep rounds off the jump where the phase wraps, which reduces aliasing.
            v = static_cast<float>(2.0 * p - 1.0) - dsp::PolyBlep(p, dt);
            break;
          case SynthSource::Square: {
            const double pw = def.pulseWidth;
            // `q` is the phase measured from the falling edge, so it is 0 when `p` equals the
            // pulse width. The rising and falling edges then get corrections of opposite sign.
            double q = p + 1.0 - pw;
            q -= std::floor(q);
            v = (p < pw ? 1.f : -1.f) + dsp::PolyBlep(p, dt) - dsp::PolyBlep(q, dt);
            break;
          }
          default:
            // The triangle has corners but no jumps, so it needs no edge correction.
            v = static_cast<float>(1.0 - 4.0 * std::fabs(p - 0.5));
            break;
        }
        block[i] = v;
        phase += dt;  // dt < 0.5: one subtraction wraps it
        if (phase >= 1.0) phase -= 1.0;
      }
    } else {
      for (int i = 0; i < m; ++i) {
        const float white = noise.Signed();
        block[i] = def.source == SynthSource::White ? white : def.source == SynthSource::Pink ? pink.Process(white) : brown.Process(white);
      }
    }

    // Drive, filters, then envelope and gain into the mix.
    if (def.drive > 0)
      for (int i = 0; i < m; ++i) block[i] = std::tanh(driveGain * block[i]) * driveNorm;
    for (auto& f : filters) {
      // Coefficients change only here, between blocks, while the filter's memory runs on through
      // them.
      f.Update(t0, in.length, rate);
      for (int i = 0; i < m; ++i) block[i] = f.Process(block[i]);
    }
    const float g0 = gainAt(t0), g1 = gainAt(t1);
    float* out = mix.data() + first + b;
    for (int i = 0; i < m; ++i) {
      // The envelope is worked out per sample, because a 2 ms attack is only about 88 samples at
      // 44100 Hz, less than three blocks, and would turn into audible steps.
      const float t = static_cast<float>((b + i) * invRate);
      out[i] += block[i] * EnvelopeAt(def.envelope, in.length, t) * (g0 + (g1 - g0) * (float(i) / m));
    }
  }
}

// Has to run after the fades and the loop fold, since both change the peak and the RMS it
// measures.
void Normalize(const SoundRecipe& recipe, std::vector<float>& x) {
  if (recipe.normalize == SynthNormalize::None) return;
  float peak = 0.f;
  double sum = 0;
  for (float v : x) {
    peak = std::max(peak, std::fabs(v));
    sum += double(v) * v;
  }
  // Also keeps the divisions below away from zero.
  if (peak < 1e-9f) return;  // silence stays silence
  const float target = std::pow(10.f, recipe.normalizeDb / 20.f);
  float scale = target / peak;
  if (recipe.normalize == SynthNormalize::Rms) {
    // Example: with an RMS of 0.1, a peak of 0.8 and a target of -12 dB (0.251), loudness alone
    // asks for a factor of 2.51. The peak limit allows 0.97 / 0.8 = 1.21, so that wins and the
    // clip stays quieter than asked.
    const float rms = static_cast<float>(std::sqrt(sum / double(x.size())));
    // Never clip to reach a loudness: the peak stays below full scale.
    scale = std::min(target / rms, 0.97f / peak);
  }
  for (float& v : x) v *= scale;
}

}  // namespace

std::vector<float> SynthesizeVariant(const SoundRecipe& recipe, int variant) {
  const int rate = recipe.sampleRate;
  const size_t frames = recipe.frames();
  const bool loop = recipe.loopCrossfade > 0;
  const size_t cross = loop ? std::min(frames, static_cast<size_t>(std::llround(double(recipe.loopCrossfade) * rate))) : 0;
  const float horizon = static_cast<float>(double(frames + cross) / rate);
  // A loop is rendered `cross` frames past its end; that tail is folded into the head further
  // down.
  std::vector<float> mix(frames + cross, 0.f);

  // Layers: each draws from its own stream, so editing one leaves the others' draws alone.
  for (size_t li = 0; li < recipe.layers.size(); ++li) {
    // Layers use li + 1 because 0 is the stream of the mix filters below.
    const uint64_t seed = dsp::MixSeed(recipe.seed, static_cast<uint64_t>(variant), li + 1);
    Rng rng(seed);
    const Layer layer = ResolveLayer(recipe.layers[li], rng, dsp::MixSeed(seed, 1));
    for (const Instance& in : Schedule(layer, rng, recipe.duration, horizon, dsp::MixSeed(seed, 2)))
      RenderInstance(layer, in, rate, mix);
  }

  // The mix: filters, echo, reverb.
  if (!recipe.filters.empty()) {
    const uint64_t seed = dsp::MixSeed(recipe.seed, static_cast<uint64_t>(variant), 0);
    Rng rng(seed);
    std::vector<Filter> filters = Resolve(recipe.filters, rng, seed);
    for (size_t b = 0; b < mix.size(); b += kBlock) {
      const size_t e = std::min(mix.size(), b + kBlock);
      for (auto& f : filters) {
        // Ramps on the mix filters without a time of their own run over the whole rendered time,
        // crossfade tail included.
        f.Update(static_cast<float>(double(b) / rate), horizon, rate);
        for (size_t i = b; i < e; ++i) mix[i] = f.Process(mix[i]);
      }
    }
  }
  if (recipe.echo.on) {
    dsp::Echo echo(static_cast<int>(std::llround(double(recipe.echo.delay) * rate)), recipe.echo.feedback, recipe.echo.mix);
    // Echo and reverb also run over the crossfade tail, so a loop's ringing carries over into its
    // head. What would ring on past the buffer is cut off.
    for (float& v : mix) v = echo.Process(v);
  }
  if (recipe.reverb.on) {
    dsp::Reverb reverb(rate, recipe.reverb.size, recipe.reverb.damping, recipe.reverb.mix);
    for (float& v : mix) v = reverb.Process(v);
  }
  {
    // Brown noise and asymmetric drive leave a DC offset; a source starting or stopping on an
    // offset clicks, so it goes (a 10 Hz one-pole high-pass, inaudible otherwise).
    const float r = static_cast<float>(1.0 - dsp::kTwoPi * 10.0 / rate);
    float x1 = 0.f, y1 = 0.f;
    for (float& v : mix) {
      const float y = v - x1 + r * y1;
      x1 = v;
      y1 = y;
      v = y;
    }
  }

  // Edges. A loop folds the rendered continuation past its end over its head with an
  // equal-power crossfade, so the last sample flows into the first; other clips fade.
  if (loop && cross > 0) {
    for (size_t i = 0; i < cross; ++i) {
      // Sine and cosine squared add up to 1, which keeps the power even; in the middle both are
      // about 0.707. At the start the tail dominates, and its first sample was rendered right
      // after the last one kept.
      const double w = (double(i) + 0.5) / double(cross) * dsp::kPi / 2;
      mix[i] = static_cast<float>(mix[i] * std::sin(w) + mix[frames + i] * std::cos(w));
    }
    mix.resize(frames);
  } else {
    const auto fade = [&](size_t count, bool atStart) {
      count = std::min(count, frames);
      for (size_t i = 0; i < count; ++i) {
        // A raised cosine, taken at the middle of each sample so that both fades are mirror
        // images. A count of zero skips the loop and with it the division.
        const float g = static_cast<float>(0.5 - 0.5 * std::cos(dsp::kPi * (double(i) + 0.5) / double(count)));
        mix[atStart ? i : frames - 1 - i] *= g;
      }
    };
    fade(static_cast<size_t>(std::llround(double(recipe.fadeIn) * rate)), true);
    fade(static_cast<size_t>(std::llround(double(recipe.fadeOut) * rate)), false);
  }
  Normalize(recipe, mix);
  return mix;
}

// Samples are clamped before the conversion, since a value beyond full scale would not fit in 16
// bits. Scaling by 32767 keeps both directions equal, so -32768 never occurs.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<int16_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    out[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.f, 1.f) * 32767.f));
  return out;
}

// Three variants of "step" are named "step#0" to "step#2"; a single one is just "step".
std::string VariantClipName(const SoundRecipe& recipe, int variant) {
  return recipe.variants == 1 ? recipe.name : recipe.name + "#" + std::to_string(variant);
}

// A clip's position in the result is its variant number, which also feeds the seeds, so raising
// `variants` adds clips without changing the earlier ones' samples.
std::vector<AudioClipPtr> SynthesizeClips(const SoundRecipe& recipe) {
  std::vector<AudioClipPtr> clips;
  for (int v = 0; v < recipe.variants; ++v)
    clips.push_back(AudioClip::FromInt16(VariantClipName(recipe, v), ToPcm16(SynthesizeVariant(recipe, v)), recipe.sampleRate));
  return clips;
}

}  // namespace engine
