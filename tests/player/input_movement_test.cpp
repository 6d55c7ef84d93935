// The player's hands and feet: the look touch, the run rule and its toggle, walking, falling,
// footsteps and the first-person look.
#include <cmath>

#include "player_fixture.h"

using namespace player_test;
using engine::TouchPhase;

namespace {

struct Look : PlayerWorld {
  void SetUp() override {
    PlayerWorld::SetUp();
    Begin();
    pm->sensitivity = Vec2(-0.2f, -0.5f);
  }
};

}  // namespace

TEST_F(Look, TheFirstRightSideTouchLooksAndNoTouchesResetTo99) {
  EXPECT_EQ(im->touchID, InputManager::kNoTouch);
  // 1920 wide: the left third ends at 640 and belongs to the stick.
  input->TouchBegin(4, {300, 500});
  Frames(1);
  EXPECT_EQ(im->touchID, 99) << "a finger in the left third never looks";
  input->TouchBegin(5, {700, 500});
  input->TouchBegin(6, {1500, 500});
  Frames(1);
  EXPECT_EQ(im->touchID, 5) << "of two right-side touches the first listed wins";
  input->TouchBegin(7, {1200, 300});
  Frames(1);
  EXPECT_EQ(im->touchID, 7) << "a new right-side touch takes the look over";
  // Ending the look touch forgets it even while others stay down.
  input->TouchEnd(7);
  Frames(1);
  EXPECT_EQ(im->touchID, 99);
  input->TouchBegin(8, {1000, 400});
  Frames(1);
  EXPECT_EQ(im->touchID, 8);
  // A canceled look touch is not forgotten by its phase, only once no touch is left.
  for (int f : {4, 5, 6}) input->TouchEnd(f);
  input->TouchCancel(8);
  Frames(1);
  EXPECT_EQ(im->touchID, 8);
  Frames(1);
  EXPECT_EQ(im->touchID, 99);
}

TEST_F(Look, DragSignsTurnTheBodyAndTiltTheCameraWithinTheLimits) {
  input->TouchBegin(1, {1200, 500});
  Frames(1);
  const float yaw = Yaw();
  input->TouchMove(1, {1300, 500});  // 100 pixels right
  Frames(1);
  EXPECT_NEAR(std::fmod(Yaw() - yaw + 360.f, 360.f), 20.f, 1e-3) << "right by 20 degrees";
  input->TouchMove(1, {1300, 600});  // 100 pixels down (screen y grows downwards)
  Frames(1);
  EXPECT_NEAR(pm->xRotation, 50.f, 1e-4) << "a downward drag tilts the camera down";
  EXPECT_NEAR(engine::ToEulerDegrees(camNode->localRotation()).x, 50.f, 1e-3);
  input->TouchMove(1, {1300, 900});
  Frames(1);
  EXPECT_FLOAT_EQ(pm->xRotation, 60.f);
  input->TouchMove(1, {1300, 200});  // dragging up looks up, down to the limit
  Frames(1);
  EXPECT_FLOAT_EQ(pm->xRotation, -60.f);
  // One touch per frame: a new right-side touch in the same frame as a look movement takes
  // the look, and that movement is not applied.
  input->TouchMove(1, {1300, 300});
  input->TouchBegin(2, {1600, 300});
  Frames(1);
  EXPECT_FLOAT_EQ(pm->xRotation, -60.f);
  EXPECT_EQ(im->touchID, 2);
  input->TouchMove(1, {1300, 400});  // the old look finger no longer looks
  Frames(1);
  EXPECT_FLOAT_EQ(pm->xRotation, -60.f);

  pm->hidden = true;
  pm->CameraRotation(Vec2(0, -200));
  EXPECT_FLOAT_EQ(pm->xRotation, -30.f) << "a hidden player cannot look up as far";
  pm->hidden = false;

  pm->SetInvertedControl(true);
  EXPECT_EQ(pm->sensitivity, Vec2(0.2f, 0.5f));
  pm->SetInvertedControl(false);
  EXPECT_EQ(pm->sensitivity, Vec2(-0.2f, -0.5f));
}

TEST_F(Look, TheCapturedMouseAndTheRightStickTurnTheView) {
  Frames(1);
  EXPECT_TRUE(input->pointerCaptured()) << "playing on a desktop captures the pointer";
  input->MouseLook({40, 0});
  Frames(1);
  EXPECT_NEAR(std::fmod(Yaw() + 360.f, 360.f), 40 * 0.5f * 0.2f, 1e-3) << "mouse right turns right";
  input->MouseLook({0, -20});
  Frames(1);
  // The mouse turns the same degrees per count up and down as left and right.
  EXPECT_NEAR(pm->xRotation, -20 * 0.5f * 0.2f, 1e-4) << "mouse up looks up";
  input->PadAxis("righty", 1.f);
  Frames(1);
  EXPECT_GT(pm->xRotation, -5.f) << "the right stick pushed down looks down";
  input->PadAxis("righty", 0.f);
  gm->PauseGame();
  Frames(1);
  EXPECT_FALSE(input->pointerCaptured()) << "menus release the pointer";
}

TEST_F(Look, InvertedLookFlipsOnlyTheVerticalAxisOnMouseAndStickButBothOnTouch) {
  Frames(1);
  enum Device { kMouse, kPad, kTouch };
  // A look to the right and downwards on each device; the signs of the body turn and the tilt.
  struct Case {
    Device device;
    bool inverted;
    float turn, tilt;
  } cases[] = {{kMouse, false, 1, 1}, {kMouse, true, 1, -1}, {kPad, false, 1, 1},
               {kPad, true, 1, -1},   {kTouch, false, 1, 1}, {kTouch, true, -1, -1}};
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << " inverted " << c.inverted);
    pm->SetInvertedControl(c.inverted);
    pm->xRotation = 0.f;
    const float yaw = Yaw();
    if (c.device == kMouse) {
      input->MouseLook({20, 20});
      Frames(1);
    } else if (c.device == kPad) {
      input->PadAxis("rightx", 0.8f);
      input->PadAxis("righty", 0.8f);
      Frames(2);
      input->PadAxis("rightx", 0.f);
      input->PadAxis("righty", 0.f);
      Frames(1);
    } else {
      input->TouchBegin(1, {1200, 500});
      Frames(1);
      input->TouchMove(1, {1220, 520});
      Frames(1);
      input->TouchEnd(1);
      Frames(1);
    }
    const float turned = std::remainder(Yaw() - yaw, 360.f);
    EXPECT_GT(turned * c.turn, 0.5f) << "turned " << turned;
    EXPECT_GT(pm->xRotation * c.tilt, 0.5f) << "tilted " << pm->xRotation;
  }
}

namespace {

struct Run : PlayerWorld {
  void SetUp() override {
    PlayerWorld::SetUp();
    Begin();
  }
  void Hold(const char* key, bool down) {
    if (down) input->KeyDown(key);
    else input->KeyUp(key);
  }
};

}  // namespace

TEST_F(Run, TheStickRunsOnlyPastItsThreshold) {
  struct Case {
    float knob;
    bool runs;
  } cases[] = {{0, false}, {150, false}, {160, false}, {161, true}, {200, true}};
  for (auto [knob, runs] : cases) {
    Knob()->anchoredPosition = Vec2(0, knob);
    input->SetActionSource("Move", engine::OnScreenStick::kActionSource, Vec2(0, knob / 200.f));
    Frames(3);
    EXPECT_EQ(im->running, runs && knob > 0) << "knob at " << knob;
  }
  PlayerMovement::SettingRunButton(true);
  EXPECT_EQ(scene.Find("GUI/PlayUI/Left Controller/Parent/Stick")->GetComponent<engine::OnScreenStick>()->movementRange,
            110.f) << "with the run button shown the knob cannot reach the threshold";
  EXPECT_TRUE(scene.Find("GUI/PlayUI/Right/Run Button")->activeSelf());
  PlayerMovement::SettingRunButton(false);
  EXPECT_FALSE(scene.Find("GUI/PlayUI/Right/Run Button")->activeSelf());
}

TEST_F(Run, TheRunButtonWaitsForMovementAndEndsWhenThePlayerStops) {
  InputManager::RunButton();
  Frames(5);
  EXPECT_FALSE(RunButton()->interactable) << "pressed while standing: greyed out";
  EXPECT_TRUE(im->runButtonBool) << "and the press waits";
  EXPECT_FALSE(im->running);
  Hold("W", true);
  Frames(5);
  EXPECT_TRUE(im->running);
  EXPECT_FALSE(im->runButtonBool) << "running took the press up";
  EXPECT_FLOAT_EQ(pm->moveSpeed, 6.f);
  // A pause changes nothing.
  gm->PauseGame();
  Hold("W", false);
  Frames(5);
  EXPECT_FALSE(RunButton()->interactable);
  gm->PauseGame();
  Frames(3);
  EXPECT_TRUE(RunButton()->interactable) << "standing still, not running, not blocked: the toggle ends";
  EXPECT_FALSE(im->running);

  // Blocked by exhaustion the toggle stays on; when the block lifts running resumes by itself.
  InputManager::RunButton();
  Hold("W", true);
  Frames(3);
  ASSERT_TRUE(im->running);
  mech->stamina = 0.f;
  Frames(2);
  EXPECT_TRUE(mech->runningBlocked);
  EXPECT_FALSE(im->running);
  Hold("W", false);
  Frames(5);
  EXPECT_FALSE(RunButton()->interactable);
  Hold("W", true);
  mech->stamina = 40.f;
  Frames(3);
  EXPECT_FALSE(mech->runningBlocked);
  EXPECT_TRUE(im->running);
}

TEST_F(Run, RunningStartsAt30_60And144FramesPerSecond) {
  for (double fps : {30.0, 60.0, 144.0}) {
    Hold("Left Shift", true);
    Hold("W", true);
    Frames(static_cast<int>(fps / 2), 1.0 / fps);
    EXPECT_TRUE(im->running) << fps << " fps";
    EXPECT_NEAR(PlayerMovement::CurrentSpeedPerSecond(), 6.f, 0.05f) << fps << " fps";
    Hold("W", false);
    Hold("Left Shift", false);
    Frames(static_cast<int>(fps / 5), 1.0 / fps);
    EXPECT_FALSE(im->running) << fps << " fps";
  }
}

namespace {

struct Walk : PlayerWorld {
  void SetUp() override {
    PlayerWorld::SetUp();
    Begin();
    Frames(5);  // settle on the floor
    sounds.clear();
  }
  void Stick(Vec2 v) { input->SetActionSource("Move", engine::OnScreenStick::kActionSource, v); }
};

}  // namespace

TEST_F(Walk, TheStickGainReachesFullSpeedAtAQuarterAndNeverExceedsIt) {
  struct Case {
    Vec2 stick;
    const char* keys;
    float unitsPerSecond;
  } cases[] = {{{0, 0.1f}, nullptr, 1.2f}, {{0, 0.25f}, nullptr, 3.f}, {{0.7f, 0.7f}, nullptr, 3.f},
               {{0, 0.1f}, "W", 3.f}, {{0.2f, 0.2f}, "D", 3.f}, {{0, 0}, "A", 3.f}};
  for (const auto& c : cases) {
    Stick(c.stick);
    if (c.keys) input->KeyDown(c.keys);
    Frames(2);
    const Vec2 from = Flat();
    Frames(50);  // one second
    EXPECT_NEAR(glm::length(Flat() - from), c.unitsPerSecond, 0.02f) << c.stick.x << "," << c.stick.y;
    Stick(Vec2(0));
    if (c.keys) input->KeyUp(c.keys);
  }
}

TEST_F(Walk, StandingStillMovesNothingButThePlayerFallsInTheAir) {
  const Vec3 at = player->position();
  Frames(30);
  EXPECT_EQ(player->position(), at);
  EXPECT_TRUE(pm->grounded);
  EXPECT_TRUE(sounds.empty());
  player->SetPosition(at + Vec3(0, 3, 0));
  Frames(30);
  EXPECT_TRUE(pm->grounded);
  EXPECT_NEAR(player->position().y, 1.f, 0.1f) << "back on the floor";
  // Disabled or hidden, nothing moves.
  pm->SetEnabled(false);
  input->KeyDown("W");
  Frames(10);
  pm->SetEnabled(true);
  pm->hidden = true;
  Frames(10);
  EXPECT_NEAR(Flat().y, at.z, 1e-5);
}

TEST_F(Walk, FootstepsSoundEvery125UnitsWalkingAnd2Running) {
  pm->lastStep = Flat();
  input->KeyDown("W");
  Frames(20);  // 1.2 units at 3 per second
  EXPECT_TRUE(sounds.empty());
  Frames(1);  // 1.26
  EXPECT_EQ(sounds, std::vector<std::string>{"Steps Player Carpet Walking"});
  sounds.clear();
  input->KeyDown("Left Shift");
  Frames(3);
  pm->lastStep = Flat();
  Frames(55);  // 6.6 units running, 0.12 a frame: steps at 2.04, 4.08 and 6.12
  EXPECT_EQ(sounds.size(), 3u);
  for (auto& s : sounds) EXPECT_EQ(s, "Steps Player Carpet Running");
}
