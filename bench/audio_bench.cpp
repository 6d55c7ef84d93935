// Start-up cost of the game's sounds and the per-frame cost of the loopback mix.
// The sound set stands in for the game's catalogue: ~40 recipes, one 150 s music track, four
// 30-60 s ambient loops, the rest short effects with variants (built from the test fixtures).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/synthesizer.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace {

using namespace engine;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Times the turning of one fixed set of recipes into clips, and the stepping of a scene full of
// audio sources. The recipes are built once from JSON fixtures and shared by the three set
// benchmarks, which differ in the options they give the library, so their figures compare. Each
// has the set built before its timed loop, by calling SoundSet or by filling the cache, to keep
// fixture parsing out of the figure.
Json Fixture(const std::string& name) {
  std::ifstream in(fs::path(QUARNEL_SOURCE_DIR) / "tests/fixtures/audio" / (name + ".json"));
  return Json::parse(in);
}

// Works on its own copy of the JSON, so one fixture can serve several recipes under different
// seeds. A duration of zero or less keeps the fixture's own.
SoundRecipe Make(Json j, const std::string& name, uint32_t seed, double duration = -1) {
  j["seed"] = seed;
  if (duration > 0) j["duration"] = duration;
  JsonReader r(j, name + ".json");
  r.Skip("type");
  return ReadSoundRecipe(r, name);
}

const std::vector<SoundRecipe>& SoundSet() {
  static const std::vector<SoundRecipe> set = [] {
    std::vector<SoundRecipe> s;
    s.push_back(Make(Fixture("music_pulse"), "Level Run Music", 1, 150));
    s.push_back(Make(Fixture("hum_room"), "Level 0", 2, 45));
    s.push_back(Make(Fixture("drips_machinery"), "Level 0.1", 3, 60));
    s.push_back(Make(Fixture("hum_room"), "Level 0.7", 4, 40));
    s.push_back(Make(Fixture("music_pulse"), "Level Run", 5, 30));
    const char* shortOnes[] = {"steps_carpet", "heartbeat", "door_creak", "scream"};
    // The five long sounds are already in, so i runs from 0 to 34. It goes into both name and
    // seed, which keeps repeats of a fixture distinct: steps_carpet0 has seed 100, steps_carpet4
    // has 104.
    for (uint32_t i = 0; s.size() < 40; ++i) {
      const std::string base = shortOnes[i % 4];
      s.push_back(Make(Fixture(base), base + std::to_string(i), 100 + i));
    }
    return s;
  }();
  return set;
}

// Counts each variant as audio to be made: a 2 s recipe with three variants adds 6 s.
double AudioSeconds() {
  double total = 0;
  for (auto& r : SoundSet()) total += double(r.duration) * r.variants;
  return total;
}

fs::path TempFolder(const char* tag) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / (std::string("quarnel-audio-bench-") + tag + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

void LoadAll(SoundLibrary& library) {
  for (auto& r : SoundSet()) benchmark::DoNotOptimize(library.Clips(r));
  // The wait belongs to the measured work: without it, clips still being made on workers would go
  // uncounted.
  library.WaitAll();
}

void Report(benchmark::State& state) {
  state.counters["recipes"] = static_cast<double>(SoundSet().size());
  state.counters["audio_s"] = AudioSeconds();
  // Seconds of audio made per second of run time: 400 s of sound in 2 s reads as 200.
  state.counters["x_realtime"] =
      benchmark::Counter(AudioSeconds() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Cold start, everything on the calling thread.
void BM_SoundSetSynthesizedOnOneThread(benchmark::State& state) {
  SoundSet();
  for (auto _ : state) {
    SoundLibrary library({{}, 0});
    LoadAll(library);
  }
  Report(state);
}

// Cold start as the game does it: the library's workers (up to 4) make the set in parallel.
void BM_SoundSetSynthesizedOnWorkers(benchmark::State& state) {
  SoundSet();
  for (auto _ : state) {
    SoundLibrary library;
    LoadAll(library);
  }
  Report(state);
}

// Warm start: every recipe read back from the disk cache.
void BM_SoundSetFromDiskCache(benchmark::State& state) {
  const fs::path dir = TempFolder("cache");
  {
    // The inner scope destroys the library that fills the cache before timing starts, so the timed
    // ones find the folder complete.
    SoundLibrary warm({dir, -1});
    LoadAll(warm);
  }
  for (auto _ : state) {
    SoundLibrary library({dir, -1});
    LoadAll(library);
    // A recipe that was synthesized again would pass for a slow read, so anything short of the
    // full set fails the run.
    if (library.stats().fromDisk != static_cast<int>(SoundSet().size())) state.SkipWithError("cache missed");
  }
  Report(state);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// One headless frame (1/60 s at 48 kHz) with N sources sounding among 300 idle ones.
void BM_LoopbackFrame(benchmark::State& state) {
  Log::SetEcho(false);
  Scene scene;
  AudioSystem& audio = AudioSystem::Install(scene, true);
  scene.CreateNode("Camera")->AddComponent<AudioListener>();
  std::vector<float> pcm(48000 * 2);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.3f * static_cast<float>(std::sin(0.05 * double(i)));
  auto clip = AudioClip::FromFloat("tone", pcm, 48000);
  const int playing = static_cast<int>(state.range(0));
  for (int i = 0; i < 300 + playing; ++i) {
    auto* s = scene.CreateNode("s" + std::to_string(i))->AddComponent<AudioSource>();
    // Off, so that only the sources started by hand below sound.
    s->playOnAwake = false;
    s->SetClip(clip);
    // Looping keeps the voice count steady however many frames the benchmark runs.
    s->loop = true;
    s->spatialBlend = (i % 2) ? 1.f : 0.f;
    s->node().SetPosition(Vec3(float(i % 17) - 8.f, 0.f, float(i % 5)));
    // The first `playing` sources start and 300 stay idle: with 8, sources 0 to 7 sound out of
    // 308.
    if (i < playing) s->Play();
  }
  for (auto _ : state) scene.Frame(1.0 / 60.0);
  state.counters["voices"] = audio.voicesInUse();
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SoundSetSynthesizedOnOneThread)->Unit(benchmark::kMillisecond)->Iterations(2);
// Wall time, because the calling thread's processor time would leave out the workers' synthesis.
BENCHMARK(BM_SoundSetSynthesizedOnWorkers)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SoundSetFromDiskCache)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// Zero playing gives the baseline cost of the idle sources alone.
BENCHMARK(BM_LoopbackFrame)->Arg(0)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
