// The synthesizer, its recipe reader, the clip cache and the content hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_content.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/synthesizer.h"
#include "engine/content/content_db.h"
#include "test_support.h"

using namespace engine;
using Json = nlohmann::ordered_json;

namespace {

// Checks the audio code from recipe text to finished samples, then the cache around it and the
// content system on top. Recipes come either from fixture files or from small JSON objects built
// in the test; they are parsed, synthesized directly as the reference, and compared with what a
// library hands out. Measuring helpers reduce a sample vector to one number, so a test can state
// what a sound should be without storing it. The library tests share state through a temporary
// directory: one library writes it and a later one reads it back, so the order of their scopes
// matters.
const std::filesystem::path kFixtures = std::filesystem::path(QUARNEL_SOURCE_DIR) / "tests/fixtures/audio";
const char* kExamples[] = {"hum_room", "steps_carpet", "heartbeat", "drips_machinery", "door_creak", "scream", "music_pulse"};

// The file name given here is the one a ContentError reports back, which the bad-field test relies
// on. The recipe id is fixed to "test", so recipes parsed here differ by content and not by id.
SoundRecipe Parse(const Json& json, const std::string& file = "test.json") {
  JsonReader r(json, file);
  r.Skip("type");
  return ReadSoundRecipe(r, "test");
}

// A one-layer, unshaped recipe, so a test sees the layer itself.
Json Plain(const Json& layer, double duration = 1.0) {
  // Fades and normalizing are switched off because either would change the levels the checks
  // measure. The rate is fixed at 44100 so that checks can turn seconds into sample indices, for
  // example 0.1 s into 4410.
  return Json{{"duration", duration}, {"sampleRate", 44100}, {"fadeIn", 0}, {"fadeOut", 0}, {"normalize", false},
              {"layers", Json::array({layer})}};
}

// Counts sign changes, with zero taken as positive. A tone crosses twice per cycle, so one second
// at 200 Hz raised by 12 semitones to 400 Hz gives about 800.
int ZeroCrossings(const std::vector<float>& x) {
  int n = 0;
  for (size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0.f) != (x[i] < 0.f);
  return n;
}

// Measures the half-open range from..to, with the end clamped to the vector's size. An empty range
// gives 0 instead of dividing by zero.
double Rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
  to = std::min(to, x.size());
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
  return to > from ? std::sqrt(s / double(to - from)) : 0.0;
}

// Set against Rms, this tells a dull sound from a bright one: a slow wave moves little between
// neighbouring samples however loud it is. Needs at least two samples, since one would give 0/0.
double StepRms(const std::vector<float>& x) {  // loudness of sample-to-sample change: high frequencies
  double s = 0;
  for (size_t i = 1; i < x.size(); ++i) s += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
  return std::sqrt(s / double(x.size() - 1));
}

float Peak(const std::vector<float>& x) {
  float p = 0;
  for (float v : x) p = std::max(p, std::fabs(v));
  return p;
}

}  // namespace

// Runs the fixture recipes through the synthesizer, one variant at a time. The bounds are loose
// where recipes differ and tight where the recipe itself states a level.
TEST(AudioSynth, ExampleRecipesAreDeterministicCleanAtTheEdgesAndLevelled) {
  for (const char* name : kExamples) {
    SCOPED_TRACE(name);
    const SoundRecipe recipe = LoadSoundRecipeFile(kFixtures / (std::string(name) + ".json"));
    std::vector<std::vector<float>> variants;
    for (int v = 0; v < recipe.variants; ++v) {
      const std::vector<float> a = SynthesizeVariant(recipe, v);
      ASSERT_EQ(a.size(), recipe.frames());
      // Compares the floats exactly, without tolerance: a cached or shared clip can only stand in
      // for a new one if synthesis repeats itself to the last bit.
      EXPECT_EQ(a, SynthesizeVariant(recipe, v)) << "same recipe, same samples";
      const float peak = Peak(a);
      EXPECT_GT(peak, 0.05f);
      EXPECT_LE(peak, 0.97f);
      if (recipe.normalize == SynthNormalize::Peak) {
        // Decibels become amplitude through 10^(dB/20), so a target of -6 dB expects a peak near
        // 0.501.
        EXPECT_NEAR(peak, std::pow(10.f, recipe.normalizeDb / 20.f), 1e-4);
      }
      // A clip whose peak comes close to the 0.97 ceiling may not be able to reach its RMS target,
      // so the target is only demanded below 0.96.
      if (recipe.normalize == SynthNormalize::Rms && peak < 0.96f) {
        EXPECT_NEAR(20 * std::log10(Rms(a)), recipe.normalizeDb, 0.01);
      }
      if (recipe.loopCrossfade > 0) {
        // Seamless: the jump from the last sample to the first is an ordinary step.
        EXPECT_LT(std::fabs(a.back() - a.front()), 4 * StepRms(a) + 1e-4);
      } else {
        // A sound that does not loop has to start and stop near zero, or the jump from and to
        // silence would be heard as a click.
        EXPECT_LT(std::fabs(a.front()), 1e-3f);
        EXPECT_LT(std::fabs(a.back()), 1e-3f);
      }
      variants.push_back(a);
    }
    // Compares against the first variant only, and does nothing for a recipe with a single
    // variant.
    for (size_t v = 1; v < variants.size(); ++v) EXPECT_NE(variants[v], variants[0]) << "variants draw differently";
  }
}

// The hash names the cache file, so it must ignore what leaves the samples alone and change with
// what alters them. Both directions are checked from one fixture.
TEST(AudioSynth, SeedsAndHashesTrackWhatChangesTheSound) {
  Json j = Json::parse(std::ifstream(kFixtures / "steps_carpet.json"));
  const SoundRecipe base = Parse(j);
  Json commented = j;
  commented["_note"] = "comments do not change the sound";
  EXPECT_EQ(Parse(commented).hash, base.hash);
  Json reseeded = j;
  // The fixture's own seed has to be something other than 4, or both inequality checks below would
  // fail.
  reseeded["seed"] = 4;
  const SoundRecipe other = Parse(reseeded);
  EXPECT_NE(other.hash, base.hash);
  EXPECT_NE(SynthesizeVariant(other, 0), SynthesizeVariant(base, 0));
}

// Gives one second of a single layer to a check written for it. The checks use counts and levels
// rather than stored samples, so they hold for any waveform with the stated property.
TEST(AudioSynth, SourcesFiltersAndSchedulesDoWhatTheRecipeSays) {
  using Check = std::function<void(const std::vector<float>&)>;
  struct Case {
    const char* what;
    Json layer;
    Check check;
  } cases[] = {
      {"a sine at 1 kHz", {{"source", "sine"}, {"frequency", 1000}, {"gain", 0.5}},
       [](const std::vector<float>& x) {
         // 1000 cycles with two crossings each give 2000; the tolerance covers a crossing gained
         // or lost at the ends.
         EXPECT_NEAR(ZeroCrossings(x), 2000, 2);
         EXPECT_NEAR(Peak(x), 0.5f, 0.005f);
       }},
      {"a band-limited saw at 441 Hz", {{"source", "saw"}, {"frequency", 441}},
       [](const std::vector<float>& x) {
         EXPECT_NEAR(ZeroCrossings(x), 882, 2);
         // The bound lies above 1 because a band-limited edge overshoots the ideal shape.
         EXPECT_LT(Peak(x), 1.15f);
       }},
      {"a square with a quarter duty", {{"source", "square"}, {"frequency", 100}, {"pulseWidth", 0.25}},
       [](const std::vector<float>& x) {
         // The mix loses its DC offset, so count the high part rather than averaging.
         double high = 0;
         // For a square of +1 and -1 with a quarter duty the mean is -0.5. Taking it away leaves
         // +1.5 and -0.5, so the signs still show the duty although the average is now zero.
         for (float v : x) high += v > 0.f;
         EXPECT_NEAR(high / double(x.size()), 0.25, 0.01);
       }},
      {"an octave up by a note's semitones",
       {{"source", "sine"}, {"frequency", 200}, {"notes", Json::array({{{"time", 0}, {"semitones", 12}, {"length", 1}}})}},
       [](const std::vector<float>& x) { EXPECT_NEAR(ZeroCrossings(x), 800, 3); }},
      {"white noise through a 200 Hz low-pass loses its highs",
       {{"source", "white"}, {"filters", Json::array({{{"type", "lowpass"}, {"cutoff", 200}}})}},
       [](const std::vector<float>& x) { EXPECT_LT(StepRms(x), 0.1 * Rms(x)); }},
      {"four blips a quarter second apart",
       {{"source", "sine"}, {"frequency", 800}, {"length", 0.05}, {"envelope", {{"release", 0.01}}},
        {"repeat", {{"every", 0.25}, {"count", 4}}}},
       [](const std::vector<float>& x) {
         // A quarter second is 11025 samples. A blip of 0.05 s is 2205 samples, so the first 2000
         // lie inside it, and even with a release of 441 more it has ended before the gap window
         // opens at 3000.
         const size_t q = 44100 / 4;
         for (int k = 0; k < 4; ++k) {
           EXPECT_GT(Rms(x, k * q, k * q + 2000), 0.5) << "blip " << k;
           EXPECT_LT(Rms(x, k * q + 3000, (k + 1) * q), 1e-4) << "gap " << k;
         }
       }},
      {"a decay to silence",
       {{"source", "sine"}, {"frequency", 300}, {"envelope", {{"attack", 0}, {"decay", 0.5}, {"sustain", 0}}}},
       [](const std::vector<float>& x) {
         // Compares the first 0.1 s with the stretch from 0.4 to 0.5 s, the tail of the decay. The
         // decay ends at sample 22050, so the silence check starts a little later, at 22500.
         EXPECT_GT(Rms(x, 0, 4410), 4 * Rms(x, 17640, 22050));
         EXPECT_LT(Rms(x, 22500, 44100), 1e-4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(SynthesizeVariant(Parse(Plain(c.layer)), 0));
  }
}

TEST(AudioSynth, BadFieldsAreContentErrorsNamingTheField) {
  const Json sine = {{"source", "sine"}, {"frequency", 440}};
  // Starts from a valid recipe and applies one edit, so the error that comes back can only be due
  // to that edit. The result is a fresh copy, which keeps the cases independent.
  auto with = [&](const std::function<void(Json&)>& edit) {
    Json j = {{"duration", 1}, {"layers", Json::array({sine})}};
    edit(j);
    return j;
  };
  // The path must match exactly, while the message only has to contain the given text, so wording
  // around it may change. For a missing field the path names the place where it should have been.
  struct Case {
    Json recipe;
    std::string path, message;
  } cases[] = {
      {with([](Json& j) { j.erase("duration"); }), "/duration", "missing required field"},
      {with([](Json& j) { j["duration"] = -1; }), "/duration", "must lie in"},
      {with([](Json& j) { j["variants"] = 0; }), "/variants", "must lie in"},
      {with([](Json& j) { j["layers"] = Json::array(); }), "/layers", "at least one layer"},
      {with([](Json& j) { j["layers"][0]["source"] = "sinus"; }), "/layers/0/source", "expected one of"},
      {with([](Json& j) { j["layers"][0].erase("frequency"); }), "/layers/0/frequency", "missing required field"},
      {with([](Json& j) { j["layers"][0]["frequency"] = 30000; }), "/layers/0/frequency", "below half the sample rate"},
      {with([](Json& j) { j["layers"][0]["frequency"] = {{"form", 1}, {"to", 2}}; }), "/layers/0/frequency", "unknown ramp field"},
      {with([](Json& j) { j["layers"][0]["gain"] = {5, 1}; }), "/layers/0/gain", "min <= max"},
      {with([](Json& j) { j["layers"][0]["gian"] = 1; }), "/layers/0/gian", "unknown field"},
      {with([](Json& j) { j["layers"][0]["envelope"] = {{"sustain", 2}}; }), "/layers/0/envelope/sustain", "must lie in"},
      {with([](Json& j) { j["layers"][0]["filters"] = Json::array({{{"type", "bandpass"}, {"cutoff", 500}, {"order", 1}}}); }),
       "/layers/0/filters/0/order", "biquad"},
      {with([](Json& j) { j["layers"][0]["notes"] = Json::array({{{"time", 0}, {"note", "H2"}}}); }),
       "/layers/0/notes/0/note", "note name"},
      {with([](Json& j) { j["layers"][0]["repeat"] = {{"every", 1}, {"count", 2}, {"until", 3}}; }), "/layers/0/repeat/until",
       "either count or until"},
      {with([](Json& j) { j["normalize"] = {{"peak", -1}, {"rms", -20}}; }), "/normalize", "one of"},
      {with([](Json& j) { j["loop"] = {{"crossfade", 0.2}}, j["fadeIn"] = 0.01; }), "/fadeIn", "seamless loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe.dump());
    try {
      Parse(c.recipe, "sounds/bad.json");
      // Reached only if Parse did not throw. An exception of another type is not caught here and
      // fails the test by itself.
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "sounds/bad.json");
      EXPECT_EQ(e.path(), c.path);
      EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
    }
  }
  // From a file: the error names the file on disk.
  try {
    LoadSoundRecipeFile(kFixtures / "bad_layer_field.json");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_TRUE(e.file().ends_with("bad_layer_field.json")) << e.file();
    // Indices in the path count from zero: this is the first filter of the second layer.
    EXPECT_EQ(e.path(), "/layers/1/filters/0/cutoff");
  }
}

// Follows one recipe through four states of the cache: no file, a good file, a damaged file and a
// repaired one. A new library is used for each step, because one that already holds the clips
// would answer from memory.
TEST(SoundLibrary, MakesEachRecipeOnceAndReadsItBackFromTheDiskCache) {
  const auto dir = testing_support::TempDir("sound-cache");
  const SoundRecipe recipe = LoadSoundRecipeFile(kFixtures / "steps_carpet.json");
  // Made without the library, so that the cached and the fresh path are both held to the same
  // independent reference.
  std::vector<std::vector<int16_t>> expected;
  for (int v = 0; v < recipe.variants; ++v) expected.push_back(ToPcm16(SynthesizeVariant(recipe, v)));
  auto samples = [](const std::vector<AudioClipPtr>& clips) {
    std::vector<std::vector<int16_t>> out;
    for (auto& c : clips) out.emplace_back(c->int16Data().begin(), c->int16Data().end());  // waits while pending
    return out;
  };
  {
    // Uses two worker threads, so clips may still be pending when Clips returns. The scope ends
    // the library before the file it wrote is looked at.
    SoundLibrary library({dir, 2});
    const auto clips = library.Clips(recipe);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[1]->name(), "steps_carpet#1");
    EXPECT_NEAR(clips[0]->length(), 0.35, 1e-9) << "a pending clip knows its length at once";
    EXPECT_EQ(library.Clips(recipe), clips) << "the same recipe gives the same clips";
    EXPECT_EQ(samples(clips), expected);
    library.WaitAll();
    // Counts recipes, not clips: three variants made together are one. The second Clips call above
    // is the one counted as reused.
    EXPECT_EQ(library.stats().synthesized, 1);
    EXPECT_EQ(library.stats().reused, 1);
  }
  // This library exists only to turn the hash into a path; no clip is asked of it.
  const auto file = SoundLibrary({dir, 0}).CacheFile(recipe.hash);
  ASSERT_TRUE(std::filesystem::exists(file));
  {
    SoundLibrary library({dir, 0});
    EXPECT_EQ(samples(library.Clips(recipe)), expected);
    EXPECT_EQ(library.stats().fromDisk, 1);
  }
  // A damaged cache file is not trusted: the sound is made again and the file repaired.
  {
    // Opening for both reading and writing keeps the contents; writing alone would truncate the
    // file, and the damage would no longer be a single changed byte.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(200);
    f.put('\x7f');
  }
  {
    SoundLibrary library({dir, 0});
    EXPECT_EQ(samples(library.Clips(recipe)), expected);
    EXPECT_EQ(library.stats().fromDisk, 0);
    EXPECT_EQ(library.stats().synthesized, 1);
  }
  // With no workers and no slicing the work is done before Clips returns, so the stats can be read
  // straight away.
  SoundLibrary again({dir, 0});
  again.Clips(recipe);
  EXPECT_EQ(again.stats().fromDisk, 1);
}

// Each kind of damage a stored clip file can have is refused (counted and warned of), the sound
// made as if there were no file, and the file written again whole.
TEST(SoundLibrary, RefusesDamagedCacheFilesAndRewritesThem) {
  const auto dir = testing_support::TempDir("sound-cache-damage");
  const SoundRecipe recipe = Parse(Plain({{"source", "sine"}, {"frequency", 440}}, 0.05));
  // Has the same length as the first recipe and differs only in frequency, so its file cannot be
  // told apart by the duration of the sound.
  const SoundRecipe other = Parse(Plain({{"source", "sine"}, {"frequency", 660}}, 0.05));
  const auto expected = ToPcm16(SynthesizeVariant(recipe, 0));
  const auto file = SoundLibrary({dir, 0}).CacheFile(recipe.hash);
  auto readAll = [](const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  { SoundLibrary({dir, 0}).Clips(other); }
  // Stores the clip and reads the file back at once, giving the undamaged bytes that the cases
  // damage and the rewrite is compared with.
  const std::string good = [&] {
    SoundLibrary({dir, 0}).Clips(recipe);
    return readAll(file);
  }();
  // A whole file with nothing wrong inside it; what is wrong is that it sits under another
  // recipe's name.
  const std::string foreign = readAll(SoundLibrary({dir, 0}).CacheFile(other.hash));
  struct Case {
    const char* what;
    std::function<std::string(std::string)> damage;
  };
  const Case cases[] = {
      {"a flipped sample", [](std::string b) { b[b.size() / 2] ^= 0x40; return b; }},
      {"cut short", [](std::string b) { return b.substr(0, b.size() - 3); }},
      {"only a header", [](std::string b) { return b.substr(0, 20); }},
      {"empty", [](std::string) { return std::string(); }},
      {"bytes after the checksum", [](std::string b) { return b + "x"; }},
      {"another recipe's whole file", [&](std::string) { return foreign; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stream is a temporary, closed at the end of this statement, so the damaged bytes are on
    // disk before the library opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.damage(good);
    SoundLibrary library({dir, 0});
    const auto clips = library.Clips(recipe);
    EXPECT_EQ(std::vector<int16_t>(clips[0]->int16Data().begin(), clips[0]->int16Data().end()), expected);
    // An empty file counts as refused as well, not as absent.
    EXPECT_EQ(library.stats().refused, 1);
    EXPECT_EQ(library.stats().synthesized, 1);
    EXPECT_EQ(readAll(file), good) << "written again whole";
  }
}

// Without workers (the browser): what a source asks to play is made first and alone before the
// first screen, a clip read while pending is made on the spot, and nothing is left pending.
TEST(SoundLibrary, SlicedMakesWantedClipsFirstAndPendingReadsOnTheSpot) {
  std::vector<SoundRecipe> recipes;
  for (int f : {200, 300, 400, 500}) recipes.push_back(Parse(Plain({{"source", "sine"}, {"frequency", f}}, 0.05)));
  // Declared outside the library's scope so the clips outlive it and can be looked at after it is
  // gone.
  std::vector<AudioClipPtr> clips;
  {
    // With slicing on and no threads, Clips only queues the work; it is done when one of the Make
    // calls or a read asks for it.
    SoundLibrary library({.diskCache = {}, .threads = 0, .sliced = true});
    ASSERT_TRUE(library.sliced());
    for (const auto& r : recipes) clips.push_back(library.Clips(r)[0]);
    EXPECT_FLOAT_EQ(library.MakeWanted(1.0), 1.f) << "nothing wanted: nothing to wait for";
    EXPECT_FALSE(clips[0]->ready()) << "MakeWanted makes nothing nobody asked for";
    clips[2]->Want();
    clips[3]->Want();
    clips[2]->Want();  // twice is once
    EXPECT_LT(library.MakeWanted(0.0), 1.f) << "one at least, then the budget is spent";
    EXPECT_TRUE(clips[2]->ready()) << "wanted first, in the order asked";
    EXPECT_FALSE(clips[3]->ready());
    EXPECT_FLOAT_EQ(library.MakeWanted(1.0), 1.f);
    EXPECT_TRUE(clips[3]->ready());
    EXPECT_FALSE(clips[0]->ready());
    EXPECT_FALSE(library.AllMade());
    // Two of the four recipes are made by now, the two that were wanted.
    EXPECT_FLOAT_EQ(library.Progress(), 0.5f);
    // A read of a pending clip would wait for good with nobody to make it.
    EXPECT_EQ(clips[1]->samples(), clips[1]->int16Data().size());
    EXPECT_TRUE(clips[1]->ready());
    EXPECT_EQ(std::vector<int16_t>(clips[1]->int16Data().begin(), clips[1]->int16Data().end()),
              ToPcm16(SynthesizeVariant(recipes[1], 0)));
    // Reading one pending clip makes that clip only, not those queued before it.
    EXPECT_FALSE(clips[0]->ready());
  }
  EXPECT_TRUE(clips[0]->ready()) << "the library makes what is left before it goes";
}

// A frame after the start makes only recipes short by the speed seen so far; the long ones wait
// for a call that allows them (the wait before a game).
TEST(SoundLibrary, SlicedLeavesLongRecipesForACallThatAllowsThem) {
  // The queue holds 60 s, 2 ms and 2 ms of noise, in that order. The first argument of MakeQueued
  // is the time to spend, the second the longest a single recipe may be expected to take.
  SoundLibrary library({.diskCache = {}, .threads = 0, .sliced = true});
  const auto longClip = library.Clips(Parse(Plain({{"source", "pink"}}, 60.0)))[0];
  const auto shortClip = library.Clips(Parse(Plain({{"source", "pink"}}, 0.002)))[0];
  const auto later = library.Clips(Parse(Plain({{"source", "white"}}, 0.002)))[0];
  // Far more than 2 ms of noise takes even on a loaded machine, far less than 60 s of it.
  const double tiny = 1e-2;
  EXPECT_LT(library.MakeQueued(1e-9, tiny), 1.f);
  EXPECT_TRUE(shortClip->ready()) << "behind the long one in the queue, made all the same";
  EXPECT_FALSE(longClip->ready()) << "long by its length before any speed is measured";
  EXPECT_FALSE(later->ready()) << "one at least, then the budget is spent";
  // Stays below 1 although the budget is ample, because the long recipe is still passed over.
  EXPECT_LT(library.MakeQueued(10.0, tiny), 1.f);  // now by the speed measured
  EXPECT_TRUE(later->ready());
  EXPECT_FALSE(longClip->ready());
  EXPECT_FALSE(library.AllMade());
  // Without the second argument no recipe is too long, so the 60 s clip is made and the queue is
  // done.
  EXPECT_FLOAT_EQ(library.MakeQueued(10.0), 1.f);
  EXPECT_TRUE(longClip->ready());
  EXPECT_TRUE(library.AllMade());
}

// Clips are stored by their recipe's content: a changed recipe is a new file, and the file of
// the recipe it replaced goes when the cache is pruned; files the library does not name stay.
TEST(SoundLibrary, CacheIsKeyedByRecipeAndPrunedOfRecipesGone) {
  const auto dir = testing_support::TempDir("sound-cache-prune");
  Json before = Plain({{"source", "sine"}, {"frequency", 300}}, 0.05);
  Json after = before;
  after["layers"][0]["frequency"] = 310;
  Json commented = before;
  commented["_why"] = "a comment changes no sample";
  const SoundRecipe kept = Parse(Plain({{"source", "white"}}, 0.05));
  EXPECT_EQ(Parse(commented).hash, Parse(before).hash);
  EXPECT_NE(Parse(after).hash, Parse(before).hash);
  // Works out the path from the JSON each time, so the checks below follow the recipe's content
  // and not a remembered name.
  const auto fileOf = [&](const Json& j) { return SoundLibrary({dir, 0}).CacheFile(Parse(j).hash); };
  {
    SoundLibrary library({dir, 0});
    library.Clips(Parse(before));
    library.Clips(kept);
  }
  std::ofstream(dir / "notes.txt") << "not a clip";
  // Looks like a cache file apart from its ending, so pruning must match the whole name and not
  // just the start.
  std::ofstream(dir / "0123456789abcdef.qsnd.tmp42") << "a write under way";
  // A second library stands for a later run. It is never asked for the old recipe, which is what
  // makes that recipe's file a leftover.
  SoundLibrary library({dir, 0});
  library.Clips(Parse(after));
  library.Clips(kept);
  EXPECT_EQ(library.stats().synthesized, 1) << "the changed recipe is made again";
  EXPECT_EQ(library.stats().fromDisk, 1);
  EXPECT_TRUE(std::filesystem::exists(fileOf(before)));
  // Must come after the Clips calls, since the recipes asked for are the ones whose files stay.
  // Here two stay and one goes, hence 1.
  EXPECT_EQ(library.PruneCache(), 1);
  EXPECT_FALSE(std::filesystem::exists(fileOf(before)));
  EXPECT_TRUE(std::filesystem::exists(fileOf(after)));
  EXPECT_TRUE(std::filesystem::exists(library.CacheFile(kept.hash)));
  EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "0123456789abcdef.qsnd.tmp42"));
}

// Loads a template holding one AudioSource through the content system, first with good fields and
// then with bad ones, where the error must point at the field inside the template's file.
TEST(AudioContent, TemplatesCarrySourcesWithSynthesizedClips) {
  // Returns an empty string on success and otherwise "file path: message", so one comparison
  // covers all three parts. On an error it returns before touching out, which keeps its earlier
  // value.
  auto load = [](const Json& source, std::shared_ptr<const Node>* out) {
    // Declared before the database, which is registered with a reference to it, so it is destroyed
    // after it.
    SoundLibrary library({{}, 0});
    ContentDb db;
    RegisterAudioAssets(db, library);
    RegisterAudioComponents(db.components());
    Json steps = Json::parse(std::ifstream(kFixtures / "steps_carpet.json"));
    steps["id"] = "sounds/steps";
    db.AddJson("sounds.json", Json{{"assets", Json::array({steps})}});
    db.AddJson("radio.json", Json{{"type", "template"}, {"name", "Radio"},
                                  {"components", Json::array({source, {{"type", "AudioListener"}}})}});
    try {
      db.LoadAll();
    } catch (const ContentError& e) {
      return std::string(e.file() + " " + e.path() + ": " + e.message());
    }
    *out = db.Template("radio");
    auto asset = db.Get<SoundAsset>("sounds/steps");
    const auto* src = (*out)->GetComponent<AudioSource>();
    // Expects the third variant whatever the source asked for, so only a source with variant 2 can
    // load successfully through this helper.
    EXPECT_EQ(src->clip(), asset->clips[2]);
    return std::string();
  };
  std::shared_ptr<const Node> radio;
  ASSERT_EQ(load({{"type", "AudioSource"}, {"clip", "sounds/steps"}, {"variant", 2}, {"spatialBlend", 1}, {"rolloff", "linear"},
                  {"maxDistance", 12}, {"volume", 0.6}, {"playOnAwake", false}},
                 &radio),
            "");
  // The library and database are gone by now; the shared pointer keeps the template alive, and
  // this raw pointer is valid as long as radio is not replaced.
  const auto* src = radio->GetComponent<AudioSource>();
  EXPECT_EQ(src->rolloff, AudioRolloff::Linear);
  EXPECT_EQ(src->maxDistance, 12.f);
  EXPECT_FLOAT_EQ(src->volume, 0.6f);
  EXPECT_FALSE(src->playOnAwake);
  EXPECT_EQ(src->clip()->name(), "sounds/steps#2");

  // Variants count from zero, so a recipe with three has 0 to 2, and 3 is the first one out of
  // range.
  EXPECT_EQ(load({{"type", "AudioSource"}, {"clip", "sounds/steps"}, {"variant", 3}}, &radio),
            "radio.json /components/0/variant: the recipe has 3 variant(s)");
  EXPECT_EQ(load({{"type", "AudioSource"}, {"clip", "sounds/stepz"}}, &radio),
            "radio.json /components/0/clip: no asset with id \"sounds/stepz\"");
  EXPECT_NE(load({{"type", "AudioSource"}, {"rolloff", "loud"}}, &radio).find("/components/0/rolloff"), std::string::npos);
}
