// Cost of saving and loading a profile the size the game keeps (~60 keys of mixed types).
// Save includes both fsyncs, so its figure depends mostly on the disk under the temp folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchFolder() {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("quarnel-prefs-bench-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

void FillProfile(engine::Prefs& prefs) {
  for (int i = 0; i < 20; ++i) {
    prefs.SetInt("level" + std::to_string(i) + "Best", i * 37);
    prefs.SetFloat("setting" + std::to_string(i), 0.05f * static_cast<float>(i));
    prefs.SetString("mission" + std::to_string(i) + "State", "done;items=battery,key,note " + std::to_string(i));
  }
}

void BM_PrefsSave(benchmark::State& state) {
  fs::path dir = BenchFolder();
  engine::Prefs prefs(dir / "profile.json");
  FillProfile(prefs);
  int n = 0;
  for (auto _ : state) {
    prefs.SetInt("saves", ++n);  // a real change each time
    if (!prefs.Save()) state.SkipWithError("save failed");
  }
  state.counters["keys"] = static_cast<double>(prefs.Keys().size());
  state.counters["bytes"] = static_cast<double>(fs::file_size(dir / "profile.json"));
  fs::remove_all(dir);
}
BENCHMARK(BM_PrefsSave)->Unit(benchmark::kMicrosecond);

void BM_PrefsLoad(benchmark::State& state) {
  fs::path dir = BenchFolder();
  {
    engine::Prefs prefs(dir / "profile.json");
    FillProfile(prefs);
    prefs.Save();
  }
  size_t keys = 0;
  for (auto _ : state) {
    engine::Prefs loaded(dir / "profile.json");
    keys = loaded.Keys().size();
    benchmark::DoNotOptimize(keys);
  }
  if (keys != 60) state.SkipWithError("profile did not load whole");
  fs::remove_all(dir);
}
BENCHMARK(BM_PrefsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
