/*
 * Turns the JSON of a sound into a checked SoundRecipe with the hash that the clip caches use as
 * their key. LoadSoundRecipeFile parses a file and hands a reader to ReadSoundRecipe, which takes
 * duration and sample rate first, because they set the limits for the layers and filters read
 * after them. The ReadJsonValue overloads accept the short and long forms of ranges and ramps, and
 * the Check helpers report values outside their limits under the key concerned. The hash is taken
 * last, from the JSON and not from the filled struct.
 */
#include "engine/audio/sound_recipe.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/audio/synthesizer.h"
#include "engine/core/json_limits.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// With the highest sample rate of 96000 this bounds one variant to 57.6 million samples, about 115
// MB at 16 bits.
constexpr float kMaxDuration = 600.f;
constexpr int kMaxVariants = 16;
constexpr int kMaxRepeats = 10000;

// Writes out only on success, so a refused value leaves what was there before.
bool Number(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  if (!std::isfinite(d)) return false;
  out = static_cast<float>(d);
  return true;
}

// Testing the outer ends is enough, because ReadJsonValue refuses a range whose min is above its
// max.
void CheckRange(JsonReader& r, const std::string& key, const SynthRange& v, float lo, float hi, const char* what) {
  if (v.lo < lo || v.hi > hi) {
    std::ostringstream m;
    m << what << " must lie in [" << lo << ", " << hi << "]";
    r.Fail(key, m.str());
  }
}

// A linear or exponential sweep stays between its ends, so checking both of them bounds the whole
// ramp.
void CheckRamp(JsonReader& r, const std::string& key, const SynthRamp& v, float lo, float hi, const char* what) {
  CheckRange(r, key, v.from, lo, hi, what);
  CheckRange(r, key, v.to, lo, hi, what);
}

void CheckNumber(JsonReader& r, const std::string& key, float v, float lo, float hi) {
  if (v < lo || v > hi) {
    std::ostringstream m;
    m << "must lie in [" << lo << ", " << hi << "]";
    r.Fail(key, m.str());
  }
}

// The result of Enum is cast straight to SynthCurve, so the names must stand in the order of its
// values. The same holds for the other name lists here.
SynthCurve ReadCurve(JsonReader& r, const std::string& key, SynthCurve fallback) {
  return static_cast<SynthCurve>(r.Enum(key, {"linear", "exponential"}, static_cast<int>(fallback)));
}

// The unit of maxDepth depends on the caller: octaves for a filter, semitones for vibrato, a share
// from 0 to 1 for tremolo.
void ReadLfo(JsonReader& r, const std::string& key, SynthLfo& lfo, float maxDepth, const char* depthWhat) {
  r.Object(key, [&](JsonReader& o) {
    lfo.on = true;
    o.Required("rate", lfo.rate);
    CheckRange(o, "rate", lfo.rate, 0.f, 2000.f, "rate (Hz)");
    o.Required("depth", lfo.depth);
    CheckRange(o, "depth", lfo.depth, 0.f, maxDepth, depthWhat);
    lfo.shape = static_cast<SynthLfoShape>(o.Enum("shape", {"sine", "triangle", "square", "saw", "random"}, 0));
    o.Optional("phase", lfo.phase);
    CheckNumber(o, "phase", lfo.phase, 0.f, 1.f);
    o.Finish();
  });
}

void ReadFilters(JsonReader& r, const std::string& key, std::vector<SynthFilter>& out, int sampleRate) {
  r.Array(key, [&](JsonReader& f, size_t) {
    SynthFilter filter;
    filter.type = static_cast<SynthFilterType>(f.Enum("type", {"lowpass", "highpass", "bandpass"}, 0, true));
    f.Optional("order", filter.order);
    if (filter.order != 1 && filter.order != 2) f.Fail("order", "must be 1 (one-pole) or 2 (biquad)");
    // OnePole has no band-pass: its Process returns the low-passed value for every kind but a
    // high-pass.
    if (filter.order == 1 && filter.type == SynthFilterType::Bandpass)
      f.Fail("order", "a band-pass filter is a biquad: order 2");
    f.Required("cutoff", filter.cutoff);
    // The top follows the clip's own rate: 23520 Hz at 48000, but only 3920 Hz at 8000, so
    // lowering a recipe's sample rate can make its cutoffs invalid.
    CheckRamp(f, "cutoff", filter.cutoff, 10.f, 0.49f * static_cast<float>(sampleRate), "cutoff (Hz, below half the sample rate)");
    f.Optional("q", filter.q);
    CheckRange(f, "q", filter.q, 0.1f, 40.f, "q");
    ReadLfo(f, "lfo", filter.lfo, 8.f, "depth (octaves)");
    f.Finish();
    out.push_back(filter);
  });
}

// The recipe must already hold its duration and sample rate, since frequencies, cutoffs, start
// times and repeats are checked against them.
void ReadLayer(JsonReader& l, SynthLayer& layer, const SoundRecipe& recipe) {
  layer.source = static_cast<SynthSource>(
      l.Enum("source", {"sine", "square", "saw", "triangle", "white", "pink", "brown"}, 0, true));
  // Relies on the four pitched sources coming before the noises in SynthSource. A noise source
  // inserted among them would be asked for a frequency and allowed fm.
  const bool oscillator = layer.source <= SynthSource::Triangle;
  const float nyquist = 0.5f * static_cast<float>(recipe.sampleRate);
  if (l.Has("note")) {
    if (l.Has("frequency")) l.Fail("note", "give either frequency or note, not both");
    // A note may be text or a number, so its raw JSON goes to NoteToHz instead of through a typed
    // read.
    l.Skip("note");
    float hz = 0;
    if (!NoteToHz(l.json().at("note"), hz)) l.Fail("note", "expected a note name like \"A2\" or \"C#4\", or a MIDI number");
    layer.frequency = SynthRamp(hz);
  } else if (oscillator) {
    l.Required("frequency", layer.frequency);
  } else {
    l.Optional("frequency", layer.frequency);  // unused by noise, accepted for symmetry
  }
  // The key is picked so that the message names the field the recipe really wrote.
  CheckRamp(l, l.Has("note") ? "note" : "frequency", layer.frequency, 0.01f, nyquist, "frequency (Hz, below half the sample rate)");
  l.Optional("pulseWidth", layer.pulseWidth);
  CheckNumber(l, "pulseWidth", layer.pulseWidth, 0.01f, 0.99f);
  if (l.Optional("harmonics", layer.harmonics)) {
    if (layer.source != SynthSource::Sine) l.Fail("harmonics", "only a sine layer has harmonics");
    if (layer.harmonics.empty() || layer.harmonics.size() > 32) l.Fail("harmonics", "expected 1 to 32 amplitudes");
  }
  l.Object("fm", [&](JsonReader& f) {
    if (!oscillator) f.FailHere("frequency modulation needs an oscillator source");
    layer.fm = true;
    f.Required("ratio", layer.fmRatio);
    CheckRange(f, "ratio", layer.fmRatio, 0.001f, 64.f, "ratio");
    f.Required("index", layer.fmIndex);
    CheckRamp(f, "index", layer.fmIndex, 0.f, 100.f, "index");
    f.Finish();
  });
  l.Optional("gain", layer.gain);
  CheckRamp(l, "gain", layer.gain, 0.f, 100.f, "gain");
  l.Optional("drive", layer.drive);
  CheckNumber(l, "drive", layer.drive, 0.f, 100.f);
  l.Optional("start", layer.start);
  CheckRange(l, "start", layer.start, 0.f, recipe.duration, "start (seconds within the clip)");
  l.Optional("length", layer.length);
  // Only a length that was given is held to the range; the default is not.
  if (l.Has("length")) CheckNumber(l, "length", layer.length, 0.f, kMaxDuration);
  l.Object("envelope", [&](JsonReader& e) {
    auto& env = layer.envelope;
    e.Optional("attack", env.attack);
    CheckNumber(e, "attack", env.attack, 0.f, kMaxDuration);
    e.Optional("decay", env.decay);
    CheckNumber(e, "decay", env.decay, 0.f, kMaxDuration);
    e.Optional("sustain", env.sustain);
    CheckNumber(e, "sustain", env.sustain, 0.f, 1.f);
    e.Optional("release", env.release);
    CheckNumber(e, "release", env.release, 0.f, kMaxDuration);
    env.curve = ReadCurve(e, "curve", SynthCurve::Linear);
    e.Finish();
  });
  ReadLfo(l, "vibrato", layer.vibrato, 48.f, "depth (semitones)");
  ReadLfo(l, "tremolo", layer.tremolo, 1.f, "depth (0..1)");
  ReadFilters(l, "filters", layer.filters, recipe.sampleRate);
  l.Object("repeat", [&](JsonReader& p) {
    auto& rep = layer.repeat;
    p.Required("every", rep.every);
    CheckNumber(p, "every", rep.every, 0.001f, kMaxDuration);
    p.Optional("count", rep.count);
    if (p.Has("count") && (rep.count < 1 || rep.count > kMaxRepeats))
      p.Fail("count", "must lie in [1, " + std::to_string(kMaxRepeats) + "]");
    p.Optional("until", rep.until);
    if (p.Has("until")) CheckNumber(p, "until", rep.until, 0.f, kMaxDuration);
    if (p.Has("count") && p.Has("until")) p.Fail("until", "give either count or until, not both");
    p.Optional("jitter", rep.jitter);
    CheckRange(p, "jitter", rep.jitter, 0.f, kMaxDuration, "jitter (seconds)");
    // A negative until means that the repeats run to the end of the clip.
    const float until = rep.until >= 0 ? rep.until : recipe.duration;
    // Without a count the number of repeats follows from the spacing: one every 0.001 s over 20 s
    // would be 20000 and is refused. A given count has its own limit above.
    if (!p.Has("count") && until / rep.every > kMaxRepeats)
      p.Fail("every", "repeats more than " + std::to_string(kMaxRepeats) + " times");
    p.Finish();
  });
  l.Object("vary", [&](JsonReader& v) {
    v.Optional("semitones", layer.vary.semitones);
    CheckNumber(v, "semitones", layer.vary.semitones, 0.f, 48.f);
    v.Optional("gainDb", layer.vary.gainDb);
    CheckNumber(v, "gainDb", layer.vary.gainDb, 0.f, 60.f);
    v.Finish();
  });
  l.Array("notes", [&](JsonReader& n, size_t) {
    SynthNote note;
    n.Required("time", note.time);
    CheckNumber(n, "time", note.time, 0.f, kMaxDuration);
    if (n.Has("note") && n.Has("semitones")) n.Fail("semitones", "give either note or semitones, not both");
    if (n.Has("note")) {
      n.Skip("note");
      if (!NoteToHz(n.json().at("note"), note.hz)) n.Fail("note", "expected a note name like \"A2\" or \"C#4\", or a MIDI number");
      // C8 is about 4186 Hz, which fits a 48000 Hz clip but lies above the 4000 Hz limit of an
      // 8000 Hz one.
      if (note.hz >= nyquist) n.Fail("note", "above half the sample rate");
      note.hasPitch = true;
    }
    n.Optional("semitones", note.semitones);
    CheckNumber(n, "semitones", note.semitones, -96.f, 96.f);
    n.Optional("length", note.length);
    if (n.Has("length")) CheckNumber(n, "length", note.length, 0.f, kMaxDuration);
    n.Optional("gain", note.gain);
    CheckNumber(n, "gain", note.gain, 0.f, 100.f);
    n.Finish();
    layer.notes.push_back(note);
  });
  if (l.Has("notes") && layer.notes.empty()) l.Fail("notes", "expected at least one note");
  l.Finish();
}

}  // namespace

size_t SoundRecipe::frames() const { return static_cast<size_t>(std::llround(double(duration) * sampleRate)); }

// Reads 3 as the range 3 to 3, and [1, 3] as 1 to 3. After a false return out may be partly
// written, so it must not be used; error is set on every failure.
bool ReadJsonValue(const Json& j, SynthRange& out, std::string& error) {
  if (Number(j, out.lo)) {
    out.hi = out.lo;
    return true;
  }
  if (j.is_array() && j.size() == 2 && Number(j[0], out.lo) && Number(j[1], out.hi)) {
    if (out.lo > out.hi) {
      error = "a range is [min, max] with min <= max";
      return false;
    }
    return true;
  }
  error = "expected a number or a range [min, max]";
  return false;
}

// A plain number or range becomes a ramp with equal ends and ramps set to false, so code that
// checks or uses from and to needs no special case. Only an object sets ramps to true.
bool ReadJsonValue(const Json& j, SynthRamp& out, std::string& error) {
  if (!j.is_object()) {
    if (!ReadJsonValue(j, out.from, error)) {
      // For an array the range reader's own message stays, since it may say that min and max are
      // the wrong way round.
      if (!j.is_array()) error = "expected a number, a range [min, max] or a ramp {\"from\", \"to\"}";
      return false;
    }
    out.to = out.from;
    out.ramps = false;
    return true;
  }
  out.ramps = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    // Keys that begin with an underscore are notes for people, and HashRecipeJson drops them as
    // well. Other unknown keys are errors, so a misspelt "curve" cannot quietly leave the default
    // in place.
    if (k.empty() || k[0] == '_') continue;
    if (k != "from" && k != "to" && k != "time" && k != "curve") {
      error = "unknown ramp field \"" + k + "\" (from, to, time, curve)";
      return false;
    }
  }
  if (!j.contains("from") || !j.contains("to")) {
    error = "a ramp needs \"from\" and \"to\"";
    return false;
  }
  if (!ReadJsonValue(j.at("from"), out.from, error) || !ReadJsonValue(j.at("to"), out.to, error)) {
    error = "ramp: " + error;
    return false;
  }
  if (j.contains("time") && (!Number(j.at("time"), out.seconds) || out.seconds <= 0.f)) {
    error = "ramp time must be a number of seconds > 0";
    return false;
  }
  if (j.contains("curve")) {
    const auto& c = j.at("curve");
    if (c == "linear") out.curve = SynthCurve::Linear;
    else if (c == "exponential") out.curve = SynthCurve::Exponential;
    else {
      error = "ramp curve must be \"linear\" or \"exponential\"";
      return false;
    }
  }
  // An exponential sweep moves by equal ratios, and no ratio leads to or from zero. Only the low
  // ends are tested, as the high ones are at least as large.
  if (out.curve == SynthCurve::Exponential && (out.from.lo <= 0.f || out.to.lo <= 0.f)) {
    error = "an exponential ramp needs values > 0";
    return false;
  }
  return true;
}

// Takes a MIDI number, fractions included, or a capital letter with an optional # or b and an
// octave. A4 is 12 * (4 + 1) + 9 = 69, which gives 440 Hz. Cb4 drops out of its octave to 59, the
// same key as B3. On false hz is left as it was.
bool NoteToHz(const Json& note, float& hz) {
  double midi = 0;
  if (note.is_number()) {
    midi = note.get<double>();
  } else if (note.is_string()) {
    const std::string s = note.get<std::string>();
    // Indexed from A but counted in semitones from C, because the octave number changes at C.
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
    int semi = kSemis[s[0] - 'A'];
    size_t i = 1;
    if (s[i] == '#') ++semi, ++i;
    else if (s[i] == 'b') --semi, ++i;
    if (i >= s.size()) return false;
    int octave = 0;
    try {
      size_t used = 0;
      octave = std::stoi(s.substr(i), &used);
      // stoi stops at the first character it cannot use, so comparing lengths catches trailing
      // text as in "A2x". Text with no digits throws and ends in the catch.
      if (i + used != s.size()) return false;
    } catch (...) {
      return false;
    }
    midi = 12.0 * (octave + 1) + semi;
  } else {
    return false;
  }
  // The ends are C-1 at about 8.18 Hz and a pitch of about 19912 Hz.
  if (midi < 0 || midi > 135) return false;
  hz = static_cast<float>(440.0 * std::pow(2.0, (midi - 69.0) / 12.0));
  return true;
}

// The recipe's name is not part of the hash, so two files with the same content share their clips
// and cache file. The JSON type keeps the order of keys, so the same fields written in another
// order give another hash and are made again.
uint64_t HashRecipeJson(const Json& json) {
  // Comments ("_" keys) and the asset's own bookkeeping do not change the sound.
  std::function<Json(const Json&)> strip = [&](const Json& j) -> Json {
    if (j.is_object()) {
      Json out = Json::object();
      for (auto it = j.begin(); it != j.end(); ++it)
        if (!it.key().empty() && it.key()[0] != '_' && it.key() != "id" && it.key() != "type") out[it.key()] = strip(it.value());
      return out;
    }
    if (j.is_array()) {
      Json out = Json::array();
      for (const auto& e : j) out.push_back(strip(e));
      return out;
    }
    return j;
  };
  // Raising the synthesizer's version gives recipes new hashes, so clips cached by the earlier one
  // are no longer found under them.
  const std::string text = strip(json).dump() + "#synth" + std::to_string(kSynthesizerVersion);
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

SoundRecipe ReadSoundRecipe(JsonReader& r, const std::string& name) {
  SoundRecipe recipe;
  recipe.name = name;
  r.Required("duration", recipe.duration);
  CheckNumber(r, "duration", recipe.duration, 0.001f, kMaxDuration);
  r.Optional("sampleRate", recipe.sampleRate);
  if (recipe.sampleRate < 8000 || recipe.sampleRate > 96000) r.Fail("sampleRate", "must lie in [8000, 96000]");
  r.Optional("seed", recipe.seed);
  r.Optional("variants", recipe.variants);
  if (recipe.variants < 1 || recipe.variants > kMaxVariants)
    r.Fail("variants", "must lie in [1, " + std::to_string(kMaxVariants) + "]");
  r.Optional("fadeIn", recipe.fadeIn);
  // Each fade gets at most half the clip, so the two cannot overlap: a 1 s clip allows 0.5 s at
  // either end.
  CheckNumber(r, "fadeIn", recipe.fadeIn, 0.f, recipe.duration / 2);
  r.Optional("fadeOut", recipe.fadeOut);
  CheckNumber(r, "fadeOut", recipe.fadeOut, 0.f, recipe.duration / 2);
  r.Object("loop", [&](JsonReader& l) {
    l.Required("crossfade", recipe.loopCrossfade);
    CheckNumber(l, "crossfade", recipe.loopCrossfade, 0.001f, recipe.duration / 2);
    l.Finish();
  });
  if (r.Has("loop") && (r.Has("fadeIn") || r.Has("fadeOut")))
    r.Fail(r.Has("fadeIn") ? "fadeIn" : "fadeOut", "a seamless loop has no edge fades (its crossfade replaces them)");
  if (r.Has("normalize")) {
    const Json& n = r.json().at("normalize");
    // Only a plain false turns normalizing off; any other value is read as an object.
    if (n.is_boolean() && !n.get<bool>()) {
      r.Skip("normalize");
      recipe.normalize = SynthNormalize::None;
    } else {
      r.Object("normalize", [&](JsonReader& o) {
        // The two being equal means that both keys are given or neither is.
        if (o.Has("peak") == o.Has("rms")) o.FailHere("give one of \"peak\" or \"rms\" (dBFS)");
        recipe.normalize = o.Has("peak") ? SynthNormalize::Peak : SynthNormalize::Rms;
        const std::string key = o.Has("peak") ? "peak" : "rms";
        o.Required(key, recipe.normalizeDb);
        CheckNumber(o, key, recipe.normalizeDb, -90.f, 0.f);
        o.Finish();
      });
    }
  }
  r.Object("echo", [&](JsonReader& e) {
    recipe.echo.on = true;
    e.Required("delay", recipe.echo.delay);
    CheckNumber(e, "delay", recipe.echo.delay, 0.001f, 10.f);
    e.Optional("feedback", recipe.echo.feedback);
    // Echo adds each delayed sample back times this factor, so it has to stay below 1 for the
    // repeats to die away. At 0.95 ten further repeats still leave about 0.6 of the level.
    CheckNumber(e, "feedback", recipe.echo.feedback, 0.f, 0.95f);
    e.Optional("mix", recipe.echo.mix);
    CheckNumber(e, "mix", recipe.echo.mix, 0.f, 1.f);
    e.Finish();
  });
  r.Object("reverb", [&](JsonReader& e) {
    recipe.reverb.on = true;
    e.Optional("size", recipe.reverb.size);
    CheckNumber(e, "size", recipe.reverb.size, 0.f, 1.f);
    e.Optional("damping", recipe.reverb.damping);
    CheckNumber(e, "damping", recipe.reverb.damping, 0.f, 1.f);
    e.Optional("mix", recipe.reverb.mix);
    CheckNumber(e, "mix", recipe.reverb.mix, 0.f, 1.f);
    e.Finish();
  });
  r.Array("layers", [&](JsonReader& l, size_t) {
    SynthLayer layer;
    ReadLayer(l, layer, recipe);
    recipe.layers.push_back(std::move(layer));
  }, true);
  if (recipe.layers.empty()) r.Fail("layers", "expected at least one layer");
  ReadFilters(r, "filters", recipe.filters, recipe.sampleRate);
  r.Finish();
  // Changing fields of the returned struct does not change this hash, and SoundLibrary would then
  // answer with the clips of the unchanged recipe.
  recipe.hash = HashRecipeJson(r.json());
  return recipe;
}

SoundRecipe LoadSoundRecipeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ContentError(file.string(), "", "cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  // The strip function in HashRecipeJson calls itself for each level, so the nesting is bounded
  // before anything walks the document.
  if (auto at = JsonNestingBeyond(text.str())) throw ContentError(file.string(), "", JsonNestingMessage(*at));
  Json json;
  try {
    json = Json::parse(text.str());
  } catch (const nlohmann::json::exception&) {
    throw ContentError(file.string(), "", "not valid JSON at " + JsonReadError(text.str()));
  }
  JsonReader r(json, file.string());
  // ReadSoundRecipe does not read these two asset keys, so they are dealt with before it calls
  // Finish.
  r.Skip("type");
  r.Skip("id");
  return ReadSoundRecipe(r, file.stem().string());
}

}  // namespace engine
