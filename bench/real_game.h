#pragma once
// The shipped game booted headless on the real content with a level started, for benchmarks
// that measure the game as players run it.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/core/log.h"
#include "game/game_manager.h"
#include "game_setup.h"

namespace bench_support {

// Null, with the benchmark skipped, when the game does not start. `asInAWindow`: in the game's
// benchmark mode, where navigation tiles are built behind play as in a window instead of being
// awaited at the end of every frame as other headless runs do.
inline std::unique_ptr<engine::App> StartRealGame(benchmark::State& state, const char* level, uint64_t seed,
                                                  const std::string& profileName, int settleFrames,
                                                  bool asInAWindow = false) {
  engine::Log::SetEchoInfo(false);
  engine::AppOptions o;
  o.headless = true;
  o.seed = seed;
  if (asInAWindow) o.benchmarkSteps = std::numeric_limits<uint64_t>::max();  // never reached
  o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
  o.profilePath = "/tmp/" + profileName;
  auto app = std::make_unique<engine::App>(o);
  engine::SetUpEngine(*app);
  quarnel::SetUpGame(*app);
  if (app->Boot() != 0) {
    state.SkipWithError("the game did not start");
    return nullptr;
  }
  quarnel::GameManager::instance->ChangeLevelProperties(level, false);
  quarnel::GameManager::instance->StartNewGame();
  for (int i = 0; i < settleFrames; ++i) app->RunFrame();
  return app;
}

}  // namespace bench_support
