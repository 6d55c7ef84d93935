// Routines: each kind of wait, the time scale, first-step finishes and stopping.
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

// Each routine writes to the trace as it passes a step, so tests can read from it both how far a
// routine got and in which order several were resumed.
struct Owner : Component {
  std::vector<std::string> trace;

  Routine Seconds(double s) {
    trace.push_back("begin");
    co_await WaitSeconds{s};
    trace.push_back("end");
  }
  Routine RealSeconds(double s) {
    co_await WaitRealSeconds{s};
    trace.push_back("real");
  }
  // Records after each wait, so starting it adds nothing to the trace and every entry stands for
  // one resume.
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      trace.push_back("frame");
    }
  }
  Routine Steps(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextPhysicsStep{};
      trace.push_back("step");
    }
  }
  // The lambda copies the pointer, not the value, so each check sees the flag as it is then. The
  // flag must outlive the routine.
  Routine Condition(const bool* flag) {
    co_await Until{[flag] { return *flag; }};
    trace.push_back("cond");
  }
  Routine Immediate() {
    trace.push_back("immediate");
    // With no wait in the body, this statement is what makes the function a coroutine at all.
    co_return;
  }
  Routine Inner() {
    trace.push_back("inner-begin");
    co_await NextFrame{};
    trace.push_back("inner-end");
  }
  Routine Outer() {
    trace.push_back("outer-begin");
    // Runs Inner up to its own wait at once and continues here only after Inner has ended.
    co_await Inner();
    trace.push_back("outer-end");
  }
  Routine Throws() {
    // The wait moves the throw out of StartRoutine and into a later frame, where the scene is the
    // one resuming the routine.
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  }
  Routine DeactivatesItself() {
    trace.push_back("before");
    // The stop arrives while this body is still running, and a coroutine may only be destroyed
    // while suspended, so its end has to wait until the next co_await gives control back.
    node().SetActive(false);
    co_await NextFrame{};
    trace.push_back("after");  // must never run
  }
};

struct Fixture : ::testing::Test {
  Scene scene;
  // The scene must be declared first because this initialiser uses it. The pointer does not own
  // the component and dangles once the node has been destroyed.
  Owner* owner = scene.CreateNode("owner")->AddComponent<Owner>();
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) scene.Frame(dt);
  }
};

}  // namespace

using RoutineTest = Fixture;

TEST_F(RoutineTest, StartRunsToTheFirstWaitAndTheHandleTracksIt) {
  RoutineHandle h = owner->StartRoutine(owner->Seconds(0.5));
  EXPECT_EQ(owner->trace, std::vector<std::string>{"begin"});
  EXPECT_TRUE(h);
  // 29 frames of 1/60 s make 0.483 s, just short of the wait; two more make 0.517 s. Frame 30
  // would land on 0.5 exactly, where rounding could decide either way, so the test steps over it.
  Frames(29);
  EXPECT_TRUE(h);
  Frames(2);
  EXPECT_FALSE(h);
  EXPECT_EQ(owner->trace.back(), "end");
}

TEST_F(RoutineTest, ARoutineThatEndsInItsFirstStepLeavesNoLiveHandle) {
  RoutineHandle h = owner->StartRoutine(owner->Immediate());
  EXPECT_FALSE(h);
  EXPECT_EQ(owner->trace, std::vector<std::string>{"immediate"});
  // The scene must have let go of the finished routine as well, not merely handed back an empty
  // handle.
  EXPECT_EQ(scene.routines().liveCount(), 0u);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesGameWaitsAndStepsButNotRealTimeOrFrames) {
  scene.time().timeScale = 0;
  RoutineHandle game = owner->StartRoutine(owner->Seconds(0.1));
  RoutineHandle real = owner->StartRoutine(owner->RealSeconds(0.1));
  RoutineHandle frames = owner->StartRoutine(owner->Frames(3));
  RoutineHandle steps = owner->StartRoutine(owner->Steps(1));
  // Half a second of unscaled time in 30 frames: ample for the 0.1 s real wait and the three
  // frames, while game time stands still and no physics step runs.
  Frames(30);
  EXPECT_TRUE(game);
  EXPECT_FALSE(real);
  EXPECT_FALSE(frames);
  EXPECT_TRUE(steps);
  EXPECT_EQ(scene.time().stepCount, 0u);
  scene.time().timeScale = 1;
  // About 0.167 s of game time, enough for the 0.1 s wait, which had made no progress while
  // frozen, and for at least one physics step.
  Frames(10);
  EXPECT_FALSE(game);
  EXPECT_FALSE(steps);
}

TEST_F(RoutineTest, EachWaitResumesAtItsOwnPointOfTheFrame) {
  // Frames of 40 ms hold two physics steps each.
  owner->StartRoutine(owner->Steps(4));
  owner->StartRoutine(owner->Frames(2));
  scene.Frame(0.04);
  // Both physics steps of a frame come before the routines waiting for the next frame, even though
  // the two routines were started together.
  EXPECT_EQ(owner->trace, (std::vector<std::string>{"step", "step", "frame"}));
  scene.Frame(0.04);
  EXPECT_EQ(owner->trace, (std::vector<std::string>{"step", "step", "frame", "step", "step", "frame"}));

  bool flag = false;
  owner->trace.clear();
  RoutineHandle h = owner->StartRoutine(owner->Condition(&flag));
  Frames(5);
  EXPECT_TRUE(h);
  flag = true;
  // The condition is checked every frame, so a single frame after the change is enough.
  Frames(1);
  EXPECT_FALSE(h);
  EXPECT_EQ(owner->trace, std::vector<std::string>{"cond"});
}

TEST_F(RoutineTest, NestedRoutinesRunInsideTheirParent) {
  RoutineHandle h = owner->StartRoutine(owner->Outer());
  EXPECT_EQ(owner->trace, (std::vector<std::string>{"outer-begin", "inner-begin"}));
  Frames(1);
  // When Inner ends, Outer goes on within the same frame; the nesting costs no extra one.
  EXPECT_EQ(owner->trace, (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
  EXPECT_FALSE(h);
}

TEST_F(RoutineTest, StoppingDeactivatingOrDestroyingEndsWithoutFurtherSteps) {
  RoutineHandle a = owner->StartRoutine(owner->Frames(100));
  // Takes effect at once: the handle is dead without a frame in between.
  owner->StopAllRoutines();
  EXPECT_FALSE(a);

  RoutineHandle b = owner->StartRoutine(owner->Frames(100));
  owner->node().SetActive(false);
  EXPECT_FALSE(b);
  Frames(3);
  EXPECT_TRUE(owner->trace.empty());
  // A disabled component's routines keep going; only the node's activity stops them.
  owner->node().SetActive(true);
  RoutineHandle c = owner->StartRoutine(owner->Frames(2));
  owner->SetEnabled(false);
  Frames(2);
  // Exactly two entries, both from c. Had switching the node back on revived b, its steps would be
  // in the trace too.
  EXPECT_EQ(owner->trace.size(), 2u);
  EXPECT_FALSE(c);

  // A routine that switches its own node off is ended safely in mid-step.
  owner->SetEnabled(true);
  owner->trace.clear();
  RoutineHandle d = owner->StartRoutine(owner->DeactivatesItself());
  EXPECT_FALSE(d);
  // Switched on again so that "after" would have its chance to show up if the routine had merely
  // been paused.
  owner->node().SetActive(true);
  Frames(3);
  EXPECT_EQ(owner->trace, std::vector<std::string>{"before"});

  RoutineHandle e = owner->StartRoutine(owner->Frames(100));
  // Destruction is completed by the following frame, so the handle is checked only after one. The
  // owner pointer must not be used from here on.
  scene.Destroy(&owner->node());
  Frames(1);
  EXPECT_FALSE(e);
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineAndIsLogged) {
  int exceptions = 0;
  const int id = Log::AddListener([&](const std::string&, const std::string&, LogType t) {
    if (t == LogType::Exception) ++exceptions;
  });
  Log::SetEcho(false);
  RoutineHandle h = owner->StartRoutine(owner->Throws());
  // The first frame resumes the routine and it throws; the second shows that it is not resumed
  // again, so the count stays at 1.
  Frames(2);
  // The listener refers to a local counter and has to be removed before the test returns.
  Log::RemoveListener(id);
  Log::SetEcho(true);
  EXPECT_FALSE(h);
  EXPECT_EQ(exceptions, 1);
}

TEST_F(RoutineTest, StartingOnAnInactiveNodeIsRefused) {
  owner->node().SetActive(false);
  Log::SetEcho(false);
  // Frames(1) has to wait for a frame, so an accepted start would give a live handle; an empty one
  // can only mean that the start was refused.
  RoutineHandle h = owner->StartRoutine(owner->Frames(1));
  Log::SetEcho(true);
  EXPECT_FALSE(h);
}
