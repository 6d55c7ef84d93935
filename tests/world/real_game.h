#pragma once
// The real game, headless, for the tests that walk its maze: boots the content, starts a game
// in a level with a seed and lets the fade into play finish.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/input/input.h"
#include "game/game_manager.h"
#include "game_setup.h"
#include "test_support.h"
#include "world/world_generator.h"

namespace world_test {

struct RealGame {
  std::unique_ptr<engine::App> app;

  // Returns false (with a test failure) when the game does not boot.
  bool Start(const std::string& level, uint64_t seed) {
    engine::AppOptions o;
    o.headless = true;
    o.seed = seed;
    o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
    o.profilePath = (testing_support::TempDir("walk") / "profile.json").string();
    app = std::make_unique<engine::App>(o);
    engine::SetUpEngine(*app);
    quarnel::SetUpGame(*app);
    if (app->Boot() != 0) {
      ADD_FAILURE() << "the game did not boot";
      return false;
    }
    app->prefs().SetString("Selected Level", level);
    quarnel::GameManager::instance->ChangeLevelProperties(level, false);
    quarnel::GameManager::instance->StartNewGame();
    for (int i = 0; i < 70; ++i) app->RunFrame();  // the fade into play
    return !quarnel::GameManager::instance->gamePaused;
  }
  engine::Scene& scene() { return app->scene(); }
  engine::Input& input() { return *engine::Input::Of(app->scene()); }
  engine::Node* player() { return app->scene().Find("Player"); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) app->RunFrame();
  }
};

}  // namespace world_test
