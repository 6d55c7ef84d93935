// The game's flow: the profile at start-up, games, pause, death, statistics, levels, upgrades,
// settings, and the fades between screens.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/bindings.h"
#include "engine/core/inspection.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/toggle.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "game_base/object_manager.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"
#include "scene_builder.h"
#include "ui/ui_manager.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;

namespace {

// Fixture for a small scene with the game's managers but no real content. A test fills prefs first
// if it needs an existing profile, calls Begin, then drives GameManager directly and moves time on
// with Frames. Nothing advances between those calls, so a check placed straight after a call sees
// what that call did by itself.
struct Flow : ::testing::Test {
  // The services outlive the scene: its teardown still reaches them.
  engine::Prefs prefs;
  engine::Bindings bindings;
  engine::Scene scene;
  // These pointers are null until Begin runs, and ui and gui stay null after Begin(false). Alpha,
  // Takes and Overlay go through gui without a check, so they need the screens.
  GameManager* gm = nullptr;
  UIManager* ui = nullptr;
  Node* gui = nullptr;

  void SetUp() override {
    engine::Log::SetEcho(false);
    scene.UsePrefs(&prefs);
    scene.UseBindings(&bindings);
  }
  // The echo switch belongs to the log as a whole, not to this fixture, so it's turned back on for
  // the tests that follow.
  void TearDown() override { engine::Log::SetEcho(true); }

  // The screens of the game, with their panel groups, and the two overlays.
  void BuildGui() {
    namespace paths = scene_paths;
    gui = scene.CreateNode(paths::kGui);
    for (const char* screen : {paths::kMainMenu, paths::kSettingsMenu, paths::kLevelMenu, paths::kUpgradeMenu,
                               paths::kMissionMenu, paths::kPlayUI, paths::kPauseMenu, paths::kDeathScreen})
      testing_support::NodeAt(&scene.root(), screen)->AddComponent<engine::PanelGroup>();
    testing_support::NodeAt(&scene.root(), paths::kTransition)->AddComponent<engine::Image>();
    testing_support::NodeAt(&scene.root(), paths::kEntityEffect)->AddComponent<engine::Image>();
    // In the order of the rows' indices.
    for (const char* toggle : {below::kSettingSounds, below::kSettingAmbientSounds, below::kSettingHighQuality,
                               below::kSettingRunButton, below::kSettingInvertedControl})
      testing_support::NodeAt(&scene.root(), std::string(paths::kSettingsList) + "/" + toggle)
          ->AddComponent<engine::Toggle>();
  }

  // The screens and the level list are in place before GameManager is added, because its start-up
  // applies the selected level and opens the main menu. The order of the levels matters too: the
  // first, Level 0, is the fallback for unknown names.
  void Begin(bool withGui = true) {
    if (withGui) BuildGui();
    Node* managers = scene.CreateNode(scene_paths::kManagers);
    auto* om = managers->AddComponent<ObjectManager>();
    for (const char* name : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
      Level l;
      l.levelNumber = name;
      l.openAtFirstStart = l.levelNumber == "Level Run";  // as the shipped catalogue has it
      om->levels.push_back(l);
    }
    gm = managers->AddComponent<GameManager>();
    if (withGui) ui = managers->AddComponent<UIManager>();
    // One frame completes start-up, so tests see the profile written and the menu open as soon as
    // Begin returns.
    scene.Frame(1.0 / 60);
  }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) scene.Frame(dt);
  }
  // Screen names are relative to the GUI node, as in "MainMenu". Alpha tells whether a screen is
  // visible and Takes whether it gets input; the two differ for the play screen under the pause
  // menu.
  float Alpha(const char* screen) { return gui->Find(screen)->GetComponent<engine::PanelGroup>()->alpha; }
  bool Takes(const char* screen) { return gui->Find(screen)->GetComponent<engine::PanelGroup>()->blocksRaycasts; }
  // Opacity of the transition image: 0 is clear, 1 is fully black.
  float Overlay() { return gui->Find("Transition")->GetComponent<engine::Image>()->color.a; }
  // A game in progress for a little over `seconds` of game time (the records truncate).
  void PlayFor(double seconds) {
    // PlayFor(100) runs 400 frames of 0.25 s and one of 0.1 s, 100.1 s in all, which truncates to
    // 100. Steps of 0.25 add up exactly in binary, and the extra 0.1 keeps the result clear of the
    // edge where it could truncate to 99.
    gm->GameStartOrMainMenu(true);
    const int frames = static_cast<int>(seconds / 0.25);
    for (int i = 0; i < frames; ++i) scene.Frame(0.25);
    scene.Frame(0.1);
  }
};

}  // namespace

TEST_F(Flow, FirstStartWritesTheProfileAndOpensTheMainMenuPaused) {
  Begin();
  EXPECT_EQ(prefs.GetInt("Upgrade Sanity"), 100);
  EXPECT_EQ(prefs.GetString("Selected Level"), "Level 0");
  EXPECT_EQ(prefs.GetInt("Level 0"), 1) << "applying the selected level unlocks it";
  // Level Run is open because its catalogue entry says so, and Level 0 because it was applied.
  // Level 0.1 is neither, so it reads 0.
  EXPECT_EQ(prefs.GetInt("Level Run"), 1);
  EXPECT_EQ(prefs.GetInt("Level 0.1"), 0);
  EXPECT_TRUE(gm->gamePaused);
  EXPECT_EQ(scene.time().timeScale, 0.f);
  EXPECT_EQ(Alpha("MainMenu"), 1.f);
  EXPECT_EQ(Alpha("PlayUI"), 0.f);
  EXPECT_TRUE(Takes("MainMenu"));
  EXPECT_EQ(gm->currentLevel.levelNumber, "Level 0");
}

// The profile is filled before Begin, so start-up finds these values and has to keep them instead
// of writing its first-start defaults.
TEST_F(Flow, ExistingProfileValuesSurviveAStart) {
  prefs.SetInt("Upgrade Sanity", 130);
  prefs.SetString("Selected Level", "Level 0.7");
  prefs.SetInt("Level 0.7", 1);
  Begin();
  EXPECT_EQ(prefs.GetInt("Upgrade Sanity"), 130);
  EXPECT_EQ(gm->currentLevel.levelNumber, "Level 0.7");
  EXPECT_FALSE(prefs.HasKey("Level 0")) << "only the applied level is unlocked";
}

TEST_F(Flow, TheScreenTransitionCountsFramesAndWorksAtItsMidpoint) {
  Begin();
  struct Case {
    double dt;
    int n;
  } cases[] = {{1.0 / 60, 60}, {1.0 / 30, 30}};
  for (auto [dt, n] : cases) {
    // The fade takes its length N from this frame: 1/60 s gives 60 frames, 1/30 s gives 30. H is
    // half of N, the frame at which the screen is fully black.
    scene.Frame(dt);  // the frame length the fade measures
    gm->StartNewGame();
    const int h = n / 2;
    // The routine's first step ran inside StartNewGame: frame 1 is already black by 1/H.
    EXPECT_FALSE(Takes("MainMenu")) << "no screen takes input during the fade";
    EXPECT_NEAR(Overlay(), 1.f / h, 1e-5);
    Frames(h - 1, dt);
    EXPECT_NEAR(Overlay(), 1.f, 1e-5) << "black at frame H";
    EXPECT_TRUE(gm->gamePaused);
    // The switch from menu to game happens one frame after full black, so the player doesn't see
    // the screens change.
    Frames(1, dt);  // frame H + 1: the midpoint
    EXPECT_FALSE(gm->gamePaused);
    EXPECT_EQ(Alpha("PlayUI"), 1.f);
    EXPECT_TRUE(Takes("PlayUI"));
    EXPECT_NEAR(Overlay(), 1.f, 1e-5) << "still black in the midpoint's frame";
    Frames(1, dt);
    // With H = 30 this is frame 32, at 1 - 3/30 = 0.9. The ramp's 1 - 2/H would fall on the
    // midpoint's frame, which is held black, so the fade back is first seen at 3/H.
    EXPECT_NEAR(Overlay(), 1.f - 3.f / h, 1e-4) << "the fade back starts";
    // For N = 60 the steps so far are 1 + 29 + 1 + 1 = 32, and 28 more reach frame 60, one past
    // frame 2H - 1 = 59 where the overlay became clear. The next frame lets the routine end.
    Frames(n - h - 2, dt);
    EXPECT_NEAR(Overlay(), 0.f, 1e-5) << "clear from frame 2H - 1";
    Frames(1, dt);
    EXPECT_EQ(ui->transitionsRunning(), 0);
    // and back to the menu for the next case
    gm->GoToMainMenu();
    Frames(n + 1, dt);
    EXPECT_TRUE(gm->gamePaused);
    EXPECT_EQ(Alpha("MainMenu"), 1.f);
  }
}

// A second holds less than one frame of 1.5 s, so the fade length is at its smallest. The midpoint
// still has to come, since it's what unpauses the game and gives the play screen its input.
TEST_F(Flow, AFrameOfASecondOrMoreStillReachesTheMidpoint) {
  Begin();
  scene.Frame(1.5);
  gm->StartNewGame();
  Frames(2, 1.5);
  EXPECT_FALSE(gm->gamePaused);
  EXPECT_TRUE(Takes("PlayUI"));
}

TEST_F(Flow, BothFadesLastASecondOfFramesAndEndClearAtEveryFrameRate) {
  Begin();
  // Runs frames until no transition is left (or far too many) and returns how many it took,
  // with the darkest overlay seen on the way.
  auto finish = [&](double dt, float* darkest) {
    int frames = 0;
    *darkest = Overlay();
    // The cap turns a transition that doesn't end into a failed count instead of a hanging test.
    // The count leaves out the first step, which has already run inside the call that started the
    // fade.
    while (ui->transitionsRunning() > 0 && frames < 100000) {
      scene.Frame(dt);
      *darkest = std::max(*darkest, Overlay());
      ++frames;
    }
    return frames;
  };
  // 2 per second: a slow first frame gives N = 2, which ended the fade while still black; 93 and
  // 99 are where a frame length read back in single precision, or without slack, loses a frame.
  for (int fps : {2, 30, 60, 93, 99, 144, 240}) {
    SCOPED_TRACE(fps);
    const double dt = 1.0 / fps;
    float darkest = 0;
    scene.Frame(dt);
    // H is an integer half, so an odd rate rounds down: 93 frames give H = 46.
    EXPECT_EQ(ui->ComputeFadeLength().n, fps);
    EXPECT_EQ(ui->ComputeFadeLength().h, fps / 2);
    gm->StartNewGame();
    // At 2 frames a second H is 1: step 1 is black, step 2 is the black midpoint and step 3 is
    // clear. Step 1 runs inside StartNewGame, so N = 2 counted frames are just enough to end
    // clear.
    EXPECT_EQ(finish(dt, &darkest), fps) << "the screen transition lasts N frames";
    EXPECT_EQ(darkest, 1.f);
    EXPECT_EQ(Overlay(), 0.f) << "and ends clear";
    EXPECT_TRUE(Takes("PlayUI"));

    ui->StartRoutine(ui->UILevelTransition("Level 0.1", false));
    const int frames = finish(dt, &darkest);
    // At 60 frames a second this allows 179 to 181 frames. The 2-second wait may end a frame early
    // or late as frame lengths are summed, so one frame of slack is left on each side.
    EXPECT_GE(frames, fps + 2 * fps - 1) << "N frames and the 2-second black wait";
    EXPECT_LE(frames, fps + 2 * fps + 1);
    EXPECT_EQ(darkest, 1.f);
    EXPECT_EQ(Overlay(), 0.f);
    EXPECT_TRUE(Takes("PlayUI"));

    gm->GoToMainMenu();
    EXPECT_EQ(finish(dt, &darkest), fps);
    EXPECT_EQ(Overlay(), 0.f);
    EXPECT_TRUE(Takes("MainMenu"));
  }
}

// The ramp by itself, without a scene. It rises as i / h, stays at 1 for frame h + 1, then falls
// as 1 - (i - h + 1) / h: frame 32 of h = 30 gives 1 - 3/30 = 0.9, frame 59 gives 0, and later
// frames stay at 0. With h = 0 there's nothing to divide by, yet frame 1 must be black and frame 2
// clear.
TEST(FadeRamp, RisesToBlackHoldsTheMidpointAndClearsAgain) {
  struct Case {
    int i, h;
    float alpha;
  } cases[] = {{1, 30, 1.f / 30}, {30, 30, 1.f}, {31, 30, 1.f}, {32, 30, 0.9f}, {59, 30, 0.f}, {60, 30, 0.f},
               {1, 1, 1.f},       {2, 1, 1.f},   {3, 1, 0.f},   {1, 0, 1.f},    {2, 0, 0.f}};
  for (auto c : cases) EXPECT_NEAR(UIManager::FadeAlpha(c.i, c.h), c.alpha, 1e-5) << c.i << " of " << c.h;
}

TEST_F(Flow, PauseShowsThePauseMenuOverThePlayScreen) {
  Begin();
  gm->GameStartOrMainMenu(true);
  // GameStartOrMainMenu begins the game at once, without a screen transition, so the play screen
  // is brought up here by hand.
  ui->ShowOrHideUI(ui->playUI.get());
  gm->PauseGame();
  EXPECT_TRUE(gm->gamePaused);
  EXPECT_EQ(scene.time().timeScale, 0.f);
  EXPECT_EQ(Alpha("PauseMenu"), 1.f);
  EXPECT_EQ(Alpha("PlayUI"), 1.f) << "the game stays visible";
  EXPECT_TRUE(Takes("PauseMenu"));
  EXPECT_FALSE(Takes("PlayUI"));
  // PauseGame is a toggle: the second call resumes, restores the time scale and hides the menu.
  gm->PauseGame();
  EXPECT_FALSE(gm->gamePaused);
  EXPECT_EQ(scene.time().timeScale, 1.f);
  EXPECT_EQ(Alpha("PauseMenu"), 0.f);
}

TEST_F(Flow, BackgroundPausesAGameAndChangesNothingElsewhere) {
  Begin();
  gm->OnApplicationPause(true);  // in the main menu
  EXPECT_TRUE(gm->gamePaused);
  EXPECT_EQ(Alpha("MainMenu"), 1.f);
  gm->OnApplicationPause(false);
  gm->GameStartOrMainMenu(true);
  gm->OnApplicationPause(true);
  EXPECT_TRUE(gm->gamePaused);
  EXPECT_EQ(Alpha("PauseMenu"), 1.f);
  gm->OnApplicationPause(false);  // coming back leaves the game paused
  EXPECT_TRUE(gm->gamePaused);
  // Since PauseGame toggles, a background handler that called it without looking at the state
  // would resume the paused game here.
  gm->OnApplicationPause(true);   // while paused: nothing
  EXPECT_TRUE(gm->gamePaused);
  gm->PlayerDied();
  gm->OnApplicationPause(true);   // while dead: nothing
  EXPECT_EQ(Alpha("DeathScreen"), 1.f);
}

TEST_F(Flow, StatisticsAreSavedOncePerGameAndCapped) {
  Begin();
  PlayFor(100);
  gm->PlayerDied();
  // The 100.1 s played are truncated before they're added, so the float total can be compared
  // exactly.
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 100.f);
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord"), 100);
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord Level 0"), 100);
  EXPECT_TRUE(gm->gamePaused);
  gm->GameStartOrMainMenu(false);  // back to the menu: saved already
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 100.f);
  gm->OnApplicationQuit();  // quitting from the menu saves nothing more
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 100.f);

  // A very long game: the totals take at most 19999, the level record the full time.
  gm->GameStartOrMainMenu(true);
  PlayFor(1);
  // Moving both start times back makes the game 25000 s long without running its frames. The game
  // and level clocks are separate, so both have to move.
  gm->timeGameStart = gm->timeLevelStart = scene.time().gameTime - 25000.0;
  gm->OnApplicationQuit();
  // The limit applies to what one game adds, not to the sum, so the total may pass it: 100 + 19999
  // = 20099.
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 100.f + 19999.f);
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord"), 19999);
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord Level 0"), 25000);
}

TEST_F(Flow, LevelsFallBackToTheFirstButTheNameIsStoredAsGiven) {
  Begin();
  // Level 9 isn't in the catalogue. The stored choice and the level in use can therefore differ,
  // and code that needs the real level has to read currentLevel.
  gm->SelectLevel("Level 9");
  EXPECT_EQ(prefs.GetString("Selected Level"), "Level 9");
  EXPECT_EQ(gm->currentLevel.levelNumber, "Level 0");
  gm->SelectLevel("Level 0.1");
  EXPECT_EQ(gm->currentLevel.levelNumber, "Level 0.1");
  Frames(61);
  EXPECT_EQ(prefs.GetInt("Level 0.1"), 1) << "selecting a level unlocks it";
  // A level transition takes the record of the level being left.
  PlayFor(12);
  gm->ChangeLevelProperties("Level 0.7", true);
  // The 12.1 s count for Level 0.1, so the record has to be taken before currentLevel is replaced
  // by Level 0.7.
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord Level 0.1"), 12);
  EXPECT_EQ(gm->currentLevel.levelNumber, "Level 0.7");
  EXPECT_EQ(prefs.GetString("Selected Level"), "Level 0.1") << "a level change keeps the selection";
}

// The price is (skill - 100) / 10 + 1 slushies for a step of 10. At 130 it's 4, so 5 slushies
// become 1; at 140 it's 5, so 1 slushie is refused and nothing changes. At 100 one slushie is
// exactly enough, and at 90 the price is 0, so the step is free.
TEST_F(Flow, UpgradesCostMoreEachStepAndAreRefusedWithoutSlushies) {
  Begin();
  struct Case {
    int slushies, skill, wantSlushies, wantSkill;
  } cases[] = {{5, 130, 1, 140}, {1, 140, 1, 140}, {1, 100, 0, 110}, {0, 100, 0, 100}, {0, 90, 0, 100}};
  for (auto& c : cases) {
    prefs.SetInt("Galactic Slushie", c.slushies);
    prefs.SetInt("Upgrade Stamina", c.skill);
    gm->UpgradeSkill("Upgrade Stamina");
    EXPECT_EQ(prefs.GetInt("Galactic Slushie"), c.wantSlushies) << c.skill;
    EXPECT_EQ(prefs.GetInt("Upgrade Stamina"), c.wantSkill) << c.skill;
  }
}

TEST_F(Flow, SettingsStoreTheirToggleAndIgnoreUnknownRows) {
  Begin();
  auto toggle = [&](int row) {
    return gui->Find("SettingsMenu/Panel/Body Settings/List/Scroll/#" + std::to_string(row) + "/Image")
        ->GetComponent<engine::Toggle>();
  };
  // The toggle is set without its callback, leaving ChangeSetting to read the row and store it as
  // 1 or 0.
  toggle(2)->SetIsOnWithoutNotify(true);
  gm->ChangeSetting(2);
  EXPECT_EQ(prefs.GetInt("Settings Quality"), 1);
  toggle(0)->SetIsOnWithoutNotify(false);
  gm->ChangeSetting(0);
  EXPECT_EQ(prefs.GetInt("Settings Sounds"), 0);
  // The rows run from 0 to 4, so 5 and -1 lie just outside at either end. Comparing the key lists
  // shows that neither call creates a stray entry.
  const auto before = prefs.Keys();
  gm->ChangeSetting(5);
  gm->ChangeSetting(-1);
  EXPECT_EQ(prefs.Keys(), before);
}

TEST_F(Flow, TheEntityOverlayFadesOutUnlessSomeoneTintsItAgain) {
  Begin();
  auto* overlay = gui->Find("EntityEffect")->GetComponent<engine::Image>();
  ui->EntityEffect({1, 0, 0, 1}, 0.5f);
  EXPECT_EQ(overlay->color, engine::Color(1, 0, 0, 0.5f));
  // A strength of 0 starts the fade instead of setting a colour, so the black passed here is
  // ignored and red remains. The first step runs inside the call, which is why the overlay has
  // already lost 1/60 of its starting alpha.
  ui->EntityEffect({0, 0, 0, 1}, 0.f);  // fades over about a second, keeping its colour
  EXPECT_NEAR(overlay->color.a, 0.5f * (1 - 1.f / 60), 1e-4);
  Frames(30);
  // After 31 steps the linear fade stands at 0.5 * (1 - 31/60), about 0.24. The next 31 frames
  // take it past step 60, where it's clear.
  EXPECT_GT(overlay->color.a, 0.1f);
  EXPECT_EQ(overlay->color.r, 1.f);
  Frames(31);
  EXPECT_NEAR(overlay->color.a, 0.f, 1e-5);

  // Clearing at once also resets the colour, unlike the slow fade, which leaves red in place with
  // an alpha of 0.
  ui->EntityEffect({1, 0, 0, 1}, 0.1f);  // below 0.2: cleared at once
  ui->EntityEffect({0, 0, 0, 1}, 0.f);
  EXPECT_EQ(overlay->color, engine::Color(0, 0, 0, 0));

  ui->EntityEffect({0, 1, 0, 1}, 0.8f);
  ui->EntityEffect({0, 0, 0, 1}, 0.f);
  Frames(10);
  ui->EntityEffect({0, 0, 1, 1}, 0.6f);  // a new tint during the fade stands
  // Sixty frames are enough for the old fade to have emptied the overlay, had the new tint not
  // ended it.
  Frames(60);
  EXPECT_EQ(overlay->color, engine::Color(0, 0, 1, 0.6f));
}

TEST_F(Flow, BothWaysOutOfTheDeathScreenClearTheWorldAndTheDeath) {
  // The containers are created before Begin, so they exist by the time the managers start up.
  Node* rooms = scene.CreateNode(scene_paths::kRooms);
  Node* entities = scene.CreateNode(scene_paths::kEntities);
  scene.CreateNode(scene_paths::kDeletedRooms);
  Node* menuScenery = testing_support::NodeAt(&scene.root(), scene_paths::kMainMenuObjects);
  Begin();
  Node* managers = scene.Find("Managers");
  managers->AddComponent<WorldGenerator>();
  auto* em = managers->AddComponent<EntityManager>();
  Frames(1);
  for (bool startGame : {true, false}) {
    SCOPED_TRACE(startGame ? "a new game" : "the main menu");
    PlayFor(1);
    rooms->CreateChild("A room");
    rooms->CreateChild("Another room");
    entities->CreateChild("An entity");
    em->entitiesSpawned = 3;
    gm->PlayerDied();
    gm->GameStartOrMainMenu(startGame);
    // No frame runs between the call and these checks, so the world must be cleared within the
    // call itself. The spawn counter has to go back with the nodes, or the next game would begin
    // with three entities counted that are no longer there.
    EXPECT_EQ(rooms->childCount(), 0u);
    EXPECT_EQ(entities->childCount(), 0u);
    EXPECT_EQ(em->entitiesSpawned, 0);
    EXPECT_EQ(menuScenery->activeSelf(), !startGame);
    EXPECT_EQ(gm->gamePaused, !startGame);
    // Were the death still remembered, Retry would start a transition here. A count of zero shows
    // that the direct way out reset that state as well.
    gm->Retry();  // acts only on the death screen
    EXPECT_EQ(ui->transitionsRunning(), 0) << "the death screen was left behind";
    Frames(1);
  }
}

// With no UIManager there's no fade whose midpoint could start the game, so StartNewGame has to do
// it at once; no frame is run before the check.
TEST_F(Flow, WithoutScreensTheFlowStillRuns) {
  Begin(/*withGui=*/false);
  gm->StartNewGame();
  EXPECT_FALSE(gm->gamePaused);
  gm->PauseGame();
  gm->GoToMainMenu();
  EXPECT_TRUE(gm->gamePaused);
}

TEST_F(Flow, AGameThatBeginsWhileTheAppIsAwayStaysPausedUntilThePlayerIsBack) {
  Begin();
  // Away before the fade's midpoint, back after the fade ended; and away and back before it.
  struct Case {
    const char* name;
    int framesBeforeAway;
    double secondsAway;
  } cases[] = {{"away during the fade, a minute", 5, 60}, {"away in the fade's first frame", 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene.Frame(1.0 / 60);
    gm->StartNewGame();
    Frames(c.framesBeforeAway);
    // At this moment the fade hasn't reached its midpoint and the game is still paused from the
    // menu, so there's nothing to pause yet. The absence has to be remembered until the midpoint,
    // which then opens the pause menu instead of letting time run.
    gm->OnApplicationPause(true);
    const double startedAt = scene.time().gameTime;
    Frames(static_cast<int>(c.secondsAway * 60));
    // The fade counts frames rather than scaled time, so it finishes even with the time scale at
    // 0.
    EXPECT_EQ(ui->transitionsRunning(), 0) << "the fade ran its course meanwhile";
    EXPECT_TRUE(gm->gamePaused);
    EXPECT_EQ(scene.time().timeScale, 0.f);
    EXPECT_EQ(scene.time().gameTime, startedAt) << "no play time passes with nobody there";
    gm->OnApplicationPause(false);
    Frames(2);
    EXPECT_TRUE(gm->gamePaused) << "the player resumes by hand";
    EXPECT_EQ(Alpha("PauseMenu"), 1.f);
    EXPECT_TRUE(Takes("PauseMenu"));
    gm->PauseGame();
    EXPECT_FALSE(gm->gamePaused);
    EXPECT_TRUE(Takes("PlayUI"));
    gm->GoToMainMenu();
    Frames(61);
  }
  // Away and back within the fade: the game begins as usual.
  gm->StartNewGame();
  Frames(3);
  gm->OnApplicationPause(true);
  // Returning before the midpoint has to cancel the remembered absence; otherwise this game would
  // begin paused with the player present.
  gm->OnApplicationPause(false);
  Frames(61);
  EXPECT_FALSE(gm->gamePaused);
  EXPECT_TRUE(Takes("PlayUI"));
}

TEST_F(Flow, GoingToTheBackgroundCheckpointsTheGameAndANormalEndCountsItOnce) {
  Begin();
  PlayFor(100);
  gm->OnApplicationPause(true);
  ASSERT_TRUE(prefs.HasKey("Stats Checkpoint"));
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 0.f) << "nothing counted yet: the game may still go on";
  gm->OnApplicationPause(false);
  // Coming back leaves the game paused, so this call resumes it. The 40 frames of 0.25 s then add
  // 10 s, making 110.1 s in all.
  gm->PauseGame();
  Frames(40, 0.25);
  gm->PlayerDied();
  EXPECT_FALSE(prefs.HasKey("Stats Checkpoint")) << "the statistics save counts the game whole";
  // The checkpoint already held the first 100 s. Adding it to the final save would count them
  // twice and give about 210 instead of 110.
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 110.f);
  EXPECT_FALSE(FoldStatsCheckpoint(prefs));
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 110.f);
}

TEST_F(Flow, ACheckpointLeftBehindIsFoldedInOnceAndANormalSaveClearsIt) {
  // A game of 100 s in Level 0.7 with 3 slushies, killed in the background.
  StatsCheckpoint killed;
  killed.playSeconds = 100.7;
  killed.levelSeconds = 40.2;
  killed.levelNumber = "Level 0.7";
  killed.slushies = 3;
  // The checkpoint and the older totals are stored before Begin, because start-up is what folds
  // them in. Seconds are truncated: 50 + 100 = 150 for the playtime and 40 for the level record,
  // while the slushies become 1 + 3 = 4.
  WriteStatsCheckpoint(prefs, killed);
  prefs.SetFloat("Stats Playtime", 50.f);
  prefs.SetInt("Stats FoundSlushies", 1);
  Begin();
  EXPECT_FALSE(prefs.HasKey("Stats Checkpoint"));
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 150.f);
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord"), 100);
  EXPECT_EQ(prefs.GetInt("Stats FoundSlushies"), 4);
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord Level 0.7"), 40);
  EXPECT_FALSE(FoldStatsCheckpoint(prefs)) << "folded once only";
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 150.f);

  // Damaged checkpoints are dropped with a warning and count nothing.
  for (const char* text : {"", "[1,2]", "{\"playSeconds\":", "{\"slushies\":5}",
                           "{\"playSeconds\":1e300,\"slushies\":-7}"}) {
    SCOPED_TRACE(text);
    const float before = prefs.GetFloat("Stats Playtime");
    const int slushies = prefs.GetInt("Stats FoundSlushies");
    prefs.SetString("Stats Checkpoint", text);
    FoldStatsCheckpoint(prefs);
    EXPECT_FALSE(prefs.HasKey("Stats Checkpoint"));
    // The upper bound leaves room for one game at the cap, so a huge value such as 1e300 can't add
    // more than that. The lower bound on slushies keeps a count of -7 from taking any away.
    EXPECT_LE(prefs.GetFloat("Stats Playtime"), before + 19999.f);
    EXPECT_GE(prefs.GetInt("Stats FoundSlushies"), slushies);
  }
}

TEST_F(Flow, HandEditedProfileValuesAreReadIntoRangeAndPricesNeverOverflow) {
  prefs.SetInt("Galactic Slushie", std::numeric_limits<int>::min());
  prefs.SetInt("Upgrade Sanity", -100);
  prefs.SetInt("Upgrade Stamina", 0);
  prefs.SetFloat("Upgrade Flashlight", 2147483648.f);  // past int: the profile holds it as a real number
  prefs.SetInt("Level 0.1", 7);
  // NaN compares false with everything, so a plain range check would let it through, and any sum
  // it entered would become NaN as well.
  prefs.SetFloat("Stats Playtime", std::nanf(""));
  prefs.SetInt("Stats TimeRecord", -5);
  prefs.SetInt("Settings Sounds", 2);
  prefs.SetInt("Selected Level", 3);
  prefs.SetString("Somebody Else's Key", "kept");
  int warnings = 0;
  // The listener counts only warnings that name Upgrade Sanity, so the repairs of the other keys
  // don't disturb the expected single warning. It captures a local by reference and must be
  // removed before that local goes out of scope.
  const int listener = engine::Log::AddListener([&](const std::string& text, const std::string&, engine::LogType type) {
    warnings += type == engine::LogType::Warning && text.find("Upgrade Sanity") != std::string::npos;
  });
  Begin();
  engine::Log::RemoveListener(listener);
  EXPECT_EQ(prefs.GetInt("Galactic Slushie"), 0);
  // Upgrades that are too low or don't fit an int go back to the base of 100; the oversized
  // flashlight value isn't cut down to the maximum. Flags such as 7 or 2 become 1, and negative
  // counts become 0.
  EXPECT_EQ(prefs.GetInt("Upgrade Sanity"), 100);
  EXPECT_EQ(prefs.GetInt("Upgrade Stamina"), 100);
  EXPECT_EQ(prefs.GetInt("Upgrade Flashlight"), 100);
  EXPECT_EQ(prefs.GetInt("Level 0.1"), 1);
  EXPECT_EQ(prefs.GetFloat("Stats Playtime"), 0.f);
  EXPECT_EQ(prefs.GetInt("Stats TimeRecord"), 0);
  EXPECT_EQ(prefs.GetInt("Settings Sounds"), 1);
  EXPECT_EQ(prefs.GetString("Selected Level"), "Level 0");
  // Keys the game doesn't know are left alone by the repair.
  EXPECT_EQ(prefs.GetString("Somebody Else's Key"), "kept");
  EXPECT_EQ(warnings, 1);

  // The price arithmetic at the ends of int (the sanitizers report any overflow).
  struct Case {
    int slushies, skill, wantSlushies, wantSkill;
  } cases[] = {{std::numeric_limits<int>::min(), 130, std::numeric_limits<int>::min(), 130},
               {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                std::numeric_limits<int>::max()},
               {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                std::numeric_limits<int>::min() + 10},  // a price below nothing costs nothing
               {std::numeric_limits<int>::max(), kMaxUpgradeValue - 10, std::numeric_limits<int>::max() - 99990,
                kMaxUpgradeValue}};
  // These values are written after start-up, so the range repair doesn't touch them and
  // UpgradeSkill meets them raw. At the smallest int, skill - 100 would already overflow in int
  // arithmetic. In the last case the price is 99990 and the step lands exactly on the maximum,
  // while a skill already at the largest int is refused and nothing is paid.
  for (auto& c : cases) {
    SCOPED_TRACE(c.skill);
    prefs.SetInt("Galactic Slushie", c.slushies);
    prefs.SetInt("Upgrade Stamina", c.skill);
    gm->UpgradeSkill("Upgrade Stamina");
    EXPECT_EQ(prefs.GetInt("Galactic Slushie"), c.wantSlushies);
    EXPECT_EQ(prefs.GetInt("Upgrade Stamina"), c.wantSkill);
  }
}
