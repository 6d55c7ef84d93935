// The input service: touch phases and order, key edges and axes, mouse, gamepad, and named
// actions fed by several sources. Events queue up and take effect at the next frame.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"

namespace {

using namespace engine;

class InputTest : public ::testing::Test {
 protected:
  InputTest() : in(Input::Install(scene)) {}
  void Frame() { scene.Frame(1.0 / 60); }
  std::vector<std::pair<int, TouchPhase>> Phases() const {
    std::vector<std::pair<int, TouchPhase>> out;
    for (const Touch& t : in.touches()) out.push_back({t.fingerId, t.phase});
    return out;
  }
  using P = std::vector<std::pair<int, TouchPhase>>;
  Scene scene;
  Input& in;
};

TEST_F(InputTest, TouchGoesThroughItsPhasesWithMovementPerFrame) {
  EXPECT_EQ(&Input::Install(scene), &in);  // installing twice keeps the one service
  EXPECT_EQ(Input::Of(scene), &in);
  in.TouchBegin(3, {100, 200});
  EXPECT_EQ(in.touchCount(), 0);  // nothing before the frame
  Frame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  EXPECT_EQ(in.touches()[0].position, Vec2(100, 200));
  EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(0.f));
  Frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
  in.TouchMove(3, {110, 195});
  in.TouchMove(3, {130, 190});  // two moves in one frame add up
  Frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(30, -10));
  in.TouchMove(3, {130, 190});  // a move to where it already is: still
  Frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
  in.TouchEnd(3);
  Frame();
  EXPECT_EQ(P(Phases()), (P{{3, TouchPhase::Ended}}));
  EXPECT_EQ(in.touches()[0].position, Vec2(130, 190));
  Frame();
  EXPECT_EQ(in.touchCount(), 0);

  in.TouchBegin(1, {5, 5});
  Frame();
  in.TouchCancel(1);
  Frame();
  EXPECT_EQ(P(Phases()), (P{{1, TouchPhase::Canceled}}));
  Frame();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST_F(InputTest, TouchesKeepTheOrderReportedAndNoPhaseIsSkipped) {
  in.TouchBegin(2, {900, 300});
  in.TouchBegin(0, {100, 600});
  Frame();
  EXPECT_EQ(P(Phases()), (P{{2, TouchPhase::Began}, {0, TouchPhase::Began}}));
  in.TouchMove(0, {120, 600});
  in.TouchBegin(5, {1000, 200});
  Frame();
  EXPECT_EQ(P(Phases()), (P{{2, TouchPhase::Stationary}, {0, TouchPhase::Moved}, {5, TouchPhase::Began}}));
  // A tap within one frame still shows Began, then Ended the next frame.
  in.TouchBegin(7, {50, 50});
  in.TouchEnd(7);
  Frame();
  EXPECT_EQ(Phases().back(), std::make_pair(7, TouchPhase::Began));
  Frame();
  EXPECT_EQ(Phases().back(), std::make_pair(7, TouchPhase::Ended));
  // A finger lifted and put down again in one frame ends first, then begins anew.
  in.TouchEnd(2);
  in.TouchBegin(2, {10, 10});
  in.TouchMove(2, {20, 10});
  Frame();
  EXPECT_EQ(Phases().front(), std::make_pair(2, TouchPhase::Ended));
  Frame();
  const Touch& again = in.touches().back();
  EXPECT_EQ(again.fingerId, 2);
  EXPECT_EQ(again.phase, TouchPhase::Began);
  EXPECT_EQ(again.position, Vec2(20, 10));
  // Moves and ends of unknown fingers are ignored.
  in.TouchMove(42, {1, 1});
  in.TouchEnd(43);
  Frame();
  for (const Touch& t : in.touches()) EXPECT_LT(t.fingerId, 40);
}

TEST_F(InputTest, AxesFromKeySets) {
  struct Case {
    std::vector<const char*> held;
    float horizontal, vertical;
  } cases[] = {
      {{}, 0, 0},
      {{"D"}, 1, 0},
      {{"A"}, -1, 0},
      {{"Right"}, 1, 0},
      {{"Left", "D"}, 0, 0},
      {{"A", "Left"}, -1, 0},
      {{"W"}, 0, 1},
      {{"Down"}, 0, -1},
      {{"w", "s"}, 0, 0},
      {{"Up", "D", "Left Shift"}, 1, 1},
  };
  for (const Case& c : cases) {
    for (const char* k : c.held) in.KeyDown(k);
    Frame();
    std::string what;
    for (const char* k : c.held) what += std::string(k) + " ";
    EXPECT_EQ(in.GetAxis("Horizontal"), c.horizontal) << what;
    EXPECT_EQ(in.GetAxis("Vertical"), c.vertical) << what;
    for (const char* k : c.held) in.KeyUp(k);
    Frame();
    EXPECT_EQ(in.GetAxis("Horizontal"), 0) << what;
  }
  EXPECT_EQ(in.GetAxis("Mouse X"), 0);
}

TEST_F(InputTest, KeyAndButtonEdgesLastOneFrame) {
  in.KeyDown("Left Shift");
  in.KeyDown("Left Shift");  // a repeat is not a second press
  in.MouseButton(0, true);
  in.PadButton("a", true);
  Frame();
  EXPECT_TRUE(in.GetKey("Left Shift"));
  EXPECT_TRUE(in.GetKey("left shift"));
  EXPECT_TRUE(in.GetKeyDown("Left Shift"));
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetPadButtonDown("a"));
  Frame();
  EXPECT_TRUE(in.GetKey("Left Shift"));
  EXPECT_FALSE(in.GetKeyDown("Left Shift"));
  EXPECT_TRUE(in.GetMouseButton(0));
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetPadButton("a"));
  in.KeyUp("Left Shift");
  in.MouseButton(0, false);
  in.PadButton("a", false);
  Frame();
  EXPECT_FALSE(in.GetKey("Left Shift"));
  EXPECT_TRUE(in.GetKeyUp("Left Shift"));
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  EXPECT_TRUE(in.GetPadButtonUp("a"));
  EXPECT_FALSE(in.GetMouseButton(7));
  // Focus lost: everything held is let go.
  in.KeyDown("W");
  in.MouseButton(1, true);
  in.TouchBegin(0, {1, 1});
  Frame();
  in.ReleaseAll();
  Frame();
  EXPECT_FALSE(in.GetKey("W"));
  EXPECT_TRUE(in.GetKeyUp("W"));
  EXPECT_FALSE(in.GetMouseButton(1));
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Canceled);
}

TEST_F(InputTest, MousePositionAndLookDelta) {
  in.MouseMove({400, 300});
  in.MouseLook({3, -2});
  in.MouseLook({4, 1});
  Frame();
  EXPECT_EQ(in.mousePosition(), Vec2(400, 300));
  EXPECT_EQ(in.mouseDelta(), Vec2(7, -1));
  Frame();
  EXPECT_EQ(in.mouseDelta(), Vec2(0.f));
  EXPECT_EQ(in.mousePosition(), Vec2(400, 300));
  in.SetPointerCaptured(true);
  EXPECT_TRUE(in.pointerCaptured());
}

TEST_F(InputTest, MouseEmulatesFingerZero) {
  in.touchEmulation = true;
  in.MouseMove({500, 400});
  in.MouseButton(0, true);
  Frame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touches()[0].fingerId, Input::kEmulatedFinger);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  in.MouseMove({520, 390});
  Frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(20, -10));
  in.MouseButton(0, false);
  Frame();
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  in.MouseMove({0, 0});  // moving without the button is no touch
  Frame();
  Frame();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST_F(InputTest, ActionsSumTheirSourcesClampedToLengthOne) {
  EXPECT_EQ(in.ReadAction("Move"), Vec2(0.f));
  in.SetActionSource("Move", "stick", {0.5f, 0});
  Frame();
  EXPECT_EQ(in.ReadAction("Move"), Vec2(0.5f, 0));
  // The gamepad's left stick (SDL's y grows downward) joins as another source.
  in.PadAxis("leftx", 0.f);
  in.PadAxis("lefty", -1.f);
  Frame();
  const Vec2 both = in.ReadAction("Move");
  EXPECT_NEAR(glm::length(both), 1.f, 1e-5f);
  EXPECT_GT(both.y, both.x);
  in.SetActionSource("Move", "stick", {0, 0});
  Frame();
  EXPECT_NEAR(in.ReadAction("Move").y, 1.f, 1e-5f);
  // Inside the dead zone the stick reads nothing; the right stick is the look.
  in.PadAxis("lefty", 0.1f);
  in.PadAxis("rightx", 1.f);
  Frame();
  EXPECT_EQ(in.ReadAction("Move"), Vec2(0.f));
  EXPECT_NEAR(in.padLook().x, 1.f, 1e-5f);
  // Keys feed the action only when asked to.
  in.KeyDown("W");
  Frame();
  EXPECT_EQ(in.ReadAction("Move"), Vec2(0.f));
  in.keyboardFeedsMove = true;
  in.SetActionSource("Move", "stick", {0.3f, 0});
  Frame();
  const Vec2 mixed = in.ReadAction("Move");
  EXPECT_NEAR(glm::length(mixed), 1.f, 1e-5f);
  EXPECT_NEAR(mixed.x / mixed.y, 0.3f, 1e-4f);
  EXPECT_EQ(in.ReadAction("Look"), Vec2(0.f));
}

}  // namespace
