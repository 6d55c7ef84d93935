// How hard "Level Run" is: over ten seeds each, how long a bot that only holds forward and run
// lasts, and how long one lasts that runs along the navigation mesh toward a point far ahead
// along -x, steering round what stands in the way. The chase should catch the first within a
// minute (caught_within_60 of 10) and let the second keep ahead for three minutes and more
// (alive_at_180 of 10). One line per seed goes to stdout as JSON.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <memory>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/game_manager.h"
#include "game/level_run_bot.h"
#include "game_setup.h"

using namespace quarnel;

namespace {

constexpr int kSeeds = 10;

// The game booted afresh with "Level Run" selected, as the menu leaves it, and a game started.
std::unique_ptr<engine::App> StartChase(uint64_t seed) {
  engine::Log::SetEchoInfo(false);
  engine::AppOptions o;
  o.headless = true;
  o.seed = seed;
  o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
  o.profilePath = "/tmp/quarnel-bench-chase-profile-" + std::to_string(seed) + ".json";
  std::remove(o.profilePath.c_str());
  auto app = std::make_unique<engine::App>(o);
  engine::SetUpEngine(*app);
  SetUpGame(*app);
  if (app->Boot() != 0) return nullptr;
  app->prefs().SetString("Selected Level", "Level Run");
  app->prefs().SetInt("Controls Card Shown", 1);  // a returning player: no card holds the start
  GameManager::instance->ChangeLevelProperties("Level Run", false);
  GameManager::instance->StartNewGame();
  for (int i = 0; i < 70; ++i) app->RunFrame();
  return app;
}

void BM_Chase(benchmark::State& state, ChaseBot bot, double limitSeconds) {
  const char* name = bot == ChaseBot::Steer ? "steer" : "hold_forward";
  for (auto _ : state) {
    int caughtWithin60 = 0, aliveAtLimit = 0;
    double total = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
      auto app = StartChase(static_cast<uint64_t>(seed));
      if (!app) {
        state.SkipWithError("the game did not start");
        return;
      }
      const ChaseOutcome o = PlayChase(*app, bot, limitSeconds);
      caughtWithin60 += o.caught && o.seconds <= 60.0;
      aliveAtLimit += !o.caught;
      total += o.seconds;
      std::printf("{\"bot\": \"%s\", \"seed\": %d, \"seconds\": %.1f, \"caught\": %s, \"travelled\": %.1f, \"lead\": %.1f}\n",
                  name, seed, o.seconds, o.caught ? "true" : "false", o.travelled, o.lead);
    }
    state.counters["caught_within_60"] = caughtWithin60;
    state.counters["alive_at_limit"] = aliveAtLimit;
    state.counters["mean_seconds"] = total / kSeeds;
  }
}

BENCHMARK_CAPTURE(BM_Chase, hold_forward, ChaseBot::HoldForward, 180.0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Chase, steer, ChaseBot::Steer, 180.0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
