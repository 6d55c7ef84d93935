// The automation commands of input and rendering, through a headless app: they reach the same
// Input queue and App paths as the devices.
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/app/input_scripting.h"
#include "engine/app/render_scripting.h"
#include "mini_game.h"
#include "test_support.h"

namespace {

using namespace engine;

// Records the app notifications it receives.
struct PauseProbe : Behaviour<PauseProbe> {
  // One entry per notification, in the order received.
  std::vector<bool> pauses;
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

// Copies of what the app held when the script ended, so the tests need not touch the app itself.
// The initial status of -1 differs from the 0, 1 and 2 the tests expect.
struct ScriptResult {
  int status = -1;
  std::string out, err;
  std::vector<bool> pauses;
  bool wHeld = false, shiftDown = false, mouseHeld = false;
  Vec2 mouse{0.f}, look{0.f};
  std::vector<Touch> touches;
};

ScriptResult RunScript(const std::string& script) {
  // Both installs run on every call, many times in one process, so they have to bear repetition.
  InstallInputScripting();
  InstallRenderScripting();
  ScriptResult r;
  // Borrowed from the app's scene, and read only in `inspect`, while the app is still there. It
  // stays null if the subsystem callback never ran.
  PauseProbe* probe = nullptr;
  testing_support::RunResult run = testing_support::RunAppScript(
      {.script = script,
       .setUp =
           [&](App& app) {
             mini::Register(app);
             app.AddSubsystem("probe", [&](App& a) { probe = a.scene().CreateNode("Probe")->AddComponent<PauseProbe>(); });
           },
       .inspect =
           [&](App& app) {
             if (probe) r.pauses = probe->pauses;
             // Without an input service the fields keep their defaults.
             if (Input* in = Input::Of(app.scene())) {
               r.wHeld = in->GetKey("W");
               r.shiftDown = in->GetKeyDown("Left Shift");
               r.mouseHeld = in->GetMouseButton(1);
               r.mouse = in->mousePosition();
               r.look = in->mouseDelta();
               r.touches = in->touches();
             }
           }});
  r.status = run.status;
  r.out = run.out;
  r.err = run.err;
  return r;
}

TEST(InputScript, CommandsFeedTheInputOfTheNextFrame) {
  // The script runs three frames: W goes down before the first, Shift, both touches and the mouse
  // before the second, and only finger 4 moves before the third. The result shows the state after
  // that last one.
  ScriptResult r = RunScript(R"(key down W
frames 1
key down "Left Shift"
touch begin 4 900 300
touch begin 1 100 700
mouse move 640 360
mouse down 1
mouse look 12 -3
frames 1
touch move 4 880 310
frames 1
)");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.wHeld);
  EXPECT_TRUE(r.shiftDown == false);  // pressed two frames before the end
  EXPECT_TRUE(r.mouseHeld);
  EXPECT_EQ(r.mouse, Vec2(640, 360));
  EXPECT_EQ(r.look, Vec2(0.f));  // the look delta belonged to the frame before
  // Touches are listed in the order they began, so finger 4 comes before finger 1.
  ASSERT_EQ(r.touches.size(), 2u);
  EXPECT_EQ(r.touches[0].fingerId, 4);
  EXPECT_EQ(r.touches[0].phase, TouchPhase::Moved);
  // From (900, 300) to (880, 310) is -20 and +10.
  EXPECT_EQ(r.touches[0].deltaPosition, Vec2(-20, 10));
  EXPECT_EQ(r.touches[1].phase, TouchPhase::Stationary);
}

TEST(InputScript, PauseAndResumeReachTheAppPauseHook) {
  ScriptResult r = RunScript("frames 1\npause\nframes 2\nresume\nframes 1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Two frames pass while paused, yet there is one entry per change and not one per frame.
  EXPECT_EQ(r.pauses, (std::vector<bool>{true, false}));
}

TEST(InputScript, ScreenshotFailsClearlyWithoutAWindow) {
  ScriptResult r = RunScript("frames 1\nscreenshot shot.png\n");
  // Status 1 is for a well-formed command that fails when it runs; malformed ones give 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE((r.out + r.err).find("headless"), std::string::npos) << r.out << r.err;
}

TEST(InputScript, MalformedCommandsNameTheProblem) {
  // `says` is only a part of the message. A number such as 1e300 parses, so it is the pixel limit
  // that must refuse it. The misspelled key name is deliberate and must be quoted back.
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      {"key press W", "down NAME or up NAME"},
      {"touch begin 1 10", "ID X Y"},
      {"touch begin x 10 10", "finger id"},
      {"touch poke 1", "begin ID X Y"},
      {"mouse move 1", "two numbers"},
      {"mouse down 5", "button"},
      {"pause now", "takes nothing"},
      {"screenshot", "FILE"},
      {"key down \"Left Shfit\"", "unknown key name \"Left Shfit\""},
      {"key up Wx", "unknown key name"},
      {"mouse look 1e300 0", "look takes two numbers within 100000 pixels"},
      {"mouse move 0 -1e6", "within 100000 pixels"},
      {"touch begin 1 1e9 10", "within 100000 pixels"},
  };
  for (const Case& c : cases) {
    // A new app for each line, so every status belongs to one command.
    ScriptResult r = RunScript(std::string(c.line) + "\n");
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << c.line << ": " << r.out << r.err;
  }
}

}  // namespace
