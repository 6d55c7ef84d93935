#pragma once
// A sound recipe: the definition the synthesizer turns into clips (see README.md in this
// folder for the JSON format). Read once, checked once; the synthesizer never sees JSON.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/json_reader.h"

namespace engine {

// A number, or [lo, hi]: drawn once per variant (or per instance inside "vary").
struct SynthRange {
  float lo = 0.f, hi = 0.f;
  SynthRange() = default;
  SynthRange(float v) : lo(v), hi(v) {}
  SynthRange(float a, float b) : lo(a), hi(b) {}
};

enum class SynthCurve { Linear, Exponential };

// A value over an instance's life: constant, or from -> to over `seconds` (then held).
struct SynthRamp {
  SynthRange from, to;
  bool ramps = false;
  float seconds = -1.f;  // -1: the instance's whole length
  SynthCurve curve = SynthCurve::Linear;
  SynthRamp() = default;
  SynthRamp(float v) : from(v), to(v) {}
};

enum class SynthLfoShape { Sine, Triangle, Square, Saw, Random };

struct SynthLfo {
  bool on = false;
  SynthRange rate{1.f};   // Hz
  SynthRange depth{0.f};  // semitones (vibrato), 0..1 (tremolo), octaves (filter)
  SynthLfoShape shape = SynthLfoShape::Sine;
  float phase = 0.f;      // 0..1 of a cycle at the instance's start
};

enum class SynthFilterType { Lowpass, Highpass, Bandpass };

struct SynthFilter {
  SynthFilterType type = SynthFilterType::Lowpass;
  int order = 2;             // 1: one-pole (6 dB/octave), 2: biquad (12 dB/octave)
  SynthRamp cutoff{1000.f};  // Hz
  SynthRange q{0.7071f};     // biquad resonance
  SynthLfo lfo;              // cutoff modulation, depth in octaves
};

struct SynthEnvelope {
  float attack = 0.002f;   // seconds
  float decay = 0.f;       // seconds
  float sustain = 1.f;     // level 0..1 held until the instance's length ends
  float release = 0.002f;  // seconds after the length
  SynthCurve curve = SynthCurve::Linear;  // of decay and release
};

enum class SynthSource { Sine, Square, Saw, Triangle, White, Pink, Brown };

struct SynthNote {
  float time = 0.f;      // seconds after the pattern's start
  bool hasPitch = false;
  float hz = 0.f;        // absolute pitch when hasPitch
  float semitones = 0.f; // relative to the layer's frequency otherwise
  float length = -1.f;   // seconds; -1: the layer's length
  float gain = 1.f;
};

struct SynthRepeat {
  float every = 0.f;     // seconds between starts; 0: no repetition
  int count = 0;         // starts in all; 0: as many as fit before `until`
  float until = -1.f;    // seconds; -1: the clip's duration
  SynthRange jitter{0.f};  // seconds, +- added to each start
};

struct SynthVary {  // drawn per instance, +- around the layer's values
  float semitones = 0.f;
  float gainDb = 0.f;
};

struct SynthLayer {
  SynthSource source = SynthSource::Sine;
  SynthRamp frequency{220.f};  // Hz (oscillators)
  float pulseWidth = 0.5f;     // square
  std::vector<float> harmonics;  // sine: amplitude of partial 1, 2, 3...
  bool fm = false;
  SynthRange fmRatio{1.f};     // modulator frequency / carrier frequency
  SynthRamp fmIndex{0.f};      // modulation depth, radians
  SynthRamp gain{1.f};
  float drive = 0.f;           // soft saturation, 0 = clean
  SynthRange start{0.f};       // seconds
  float length = -1.f;         // seconds before the release; -1: see README
  SynthEnvelope envelope;
  SynthLfo vibrato;            // depth in semitones
  SynthLfo tremolo;            // depth 0..1
  std::vector<SynthFilter> filters;
  SynthRepeat repeat;
  SynthVary vary;
  std::vector<SynthNote> notes;
};

enum class SynthNormalize { None, Peak, Rms };

struct SoundRecipe {
  std::string name;            // for clip names and errors
  float duration = 1.f;        // seconds of each clip
  int sampleRate = 44100;
  uint32_t seed = 1;
  int variants = 1;            // clips made, each with its own draws
  std::vector<SynthLayer> layers;
  std::vector<SynthFilter> filters;  // on the mix
  struct Echo {
    bool on = false;
    float delay = 0.25f, feedback = 0.3f, mix = 0.3f;
  } echo;
  struct Reverb {
    bool on = false;
    float size = 0.5f, damping = 0.5f, mix = 0.25f;
  } reverb;
  float fadeIn = 0.002f;       // seconds at the clip's start
  float fadeOut = 0.005f;      // seconds at its end
  float loopCrossfade = 0.f;   // > 0: a seamless loop, the tail folded into the head
  SynthNormalize normalize = SynthNormalize::Peak;
  float normalizeDb = -1.f;    // dBFS target of the peak or RMS
  uint64_t hash = 0;           // of the recipe's content and the synthesizer's version

  size_t frames() const;       // samples of each clip
};

// Reads and checks a recipe; every bad field throws ContentError naming the file and path.
SoundRecipe ReadSoundRecipe(JsonReader& r, const std::string& name);
SoundRecipe LoadSoundRecipeFile(const std::filesystem::path& file);
// The key caches use: FNV-1a of the JSON (comments left out) and the synthesizer version.
uint64_t HashRecipeJson(const nlohmann::ordered_json& json);
// "A4" -> 440; "C#3", "Eb2"; a number is a MIDI note. False when it is not a note.
bool NoteToHz(const nlohmann::ordered_json& note, float& hz);

// Conversions the reader uses for ranges and ramps.
bool ReadJsonValue(const nlohmann::ordered_json& j, SynthRange& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, SynthRamp& out, std::string& error);

}  // namespace engine
