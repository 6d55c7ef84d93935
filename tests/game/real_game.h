#pragma once
// The real game, headless, in this process: booted from the shipped content with a fresh
// profile, driven frame by frame at the default 1/60 s.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "game_setup.h"
#include "test_support.h"
#include "ui/ui_manager.h"

namespace testing_support {

struct RealGame {
  std::filesystem::path profile;
  std::unique_ptr<engine::App> app;

  RealGame() = default;  // booted by Start
  explicit RealGame(uint64_t seed, bool dev = false) { EXPECT_TRUE(Boot(seed, dev)); }

  // Boots afresh; false (with a test failure) when the game does not boot.
  bool Boot(uint64_t seed, bool dev = false) {
    engine::Log::SetEcho(false);
    engine::AppOptions o;
    o.headless = true;
    o.seed = seed;
    o.dev = dev;
    o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
    profile = TempDir("game") / "profile.json";
    o.profilePath = profile.string();
    app = std::make_unique<engine::App>(o);
    engine::SetUpEngine(*app);
    quarnel::SetUpGame(*app);
    const int status = app->Boot();
    EXPECT_EQ(status, 0) << "the game did not boot";
    // The card and the start grace have tests of their own; here a game starts as it plays on.
    if (status == 0) app->prefs().SetInt("Controls Card Shown", 1);
    return status == 0;
  }
  // Boots afresh with `seed` and starts a game in `level` straight from start-up, the level
  // selected as the menu would; lets the fade into play finish. False when it is not playing.
  bool Start(const std::string& level, uint64_t seed) {
    if (!Boot(seed)) return false;
    app->prefs().SetString("Selected Level", level);
    quarnel::GameManager::instance->ChangeLevelProperties(level, false);
    quarnel::GameManager::instance->StartNewGame();
    Frames(70 - WithoutGrace());
    return !quarnel::GameManager::instance->gamePaused;
  }
  ~RealGame() { engine::Log::SetEcho(true); }
  RealGame(const RealGame&) = delete;
  RealGame& operator=(const RealGame&) = delete;

  engine::Scene& scene() { return app->scene(); }
  engine::Input& input() { return *engine::Input::Of(app->scene()); }
  engine::Node* player() { return app->scene().Find("Player"); }
  void Frames(int n) {
    for (int i = 0; i < n && !app->quitting(); ++i) {
      app->RunFrame();
      ExpectSoundScene(scene());
    }
  }
  // Runs frames until `n` more physics steps ran.
  void Steps(int n) {
    const uint64_t until = scene().time().stepCount + static_cast<uint64_t>(n);
    for (int guard = 0; scene().time().stepCount < until && guard < 100000; ++guard) {
      app->RunFrame();
      ExpectSoundScene(scene());
    }
  }
  // From the main menu into a game of `level`, through the menu's own transition.
  void Play(const std::string& level) {
    quarnel::GameManager::instance->SelectLevel(level);
    Frames(70);
    quarnel::GameManager::instance->StartNewGame();
    Frames(70 - WithoutGrace());
    ASSERT_FALSE(quarnel::GameManager::instance->gamePaused);
  }
  // Runs frames until the level has started its grace and ends it there, before any entity
  // has stepped under it: the frames it ran.
  int WithoutGrace() {
    auto* em = quarnel::EntityManager::instance;
    int n = 0;
    while (em && !em->grace && n < 69 && !app->quitting()) {
      Frames(1);
      ++n;
    }
    if (em) em->StartGrace(0.f);
    return n;
  }
  int Transitions() const { return quarnel::UIManager::instance->transitionsRunning(); }
};

}  // namespace testing_support
