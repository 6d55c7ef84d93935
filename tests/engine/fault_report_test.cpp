// Every fault nobody handled reaches the log the same way: one exception line naming where it
// happened, whatever was thrown, and the game goes on. A bad call stays an error.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/bindings.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_events.h"
#include "engine/ui/ui_event.h"

using namespace engine;

namespace {

// One captured log call. For a fault, `text` is what was thrown and `stack` names the place.
struct Line {
  LogType type;
  std::string text, stack;
};

// Collects log lines for as long as it lives, with the echo switched off. The listener holds
// `this`, so an instance must stay where it was built until the destructor removes the listener.
struct LogCapture {
  std::vector<Line> lines;
  int id = 0;
  LogCapture() {
    Log::SetEcho(false);
    // The listener receives text, stack, type, while Line starts with the type, hence the changed
    // order.
    id = Log::AddListener([this](const std::string& t, const std::string& s, LogType type) { lines.push_back({type, t, s}); });
  }
  ~LogCapture() {
    Log::RemoveListener(id);
    Log::SetEcho(true);
  }
  size_t Count(LogType t) const {
    size_t n = 0;
    for (auto& l : lines) n += l.type == t;
    return n;
  }
};

struct Counter : Component {
  int updates = 0;
  void Update() override { ++updates; }
};

// Throws from whichever hook a case picks; the routine cases run from Start.
struct Site : Component {
  // Runs in one Update only, because the slot is emptied before the call.
  std::function<void()> onUpdate;
  std::function<void(Site&)> onStart;
  void Start() override {
    if (onStart) onStart(*this);
  }
  void Update() override {
    // The slot is cleared before the function runs, so it is already empty when the throw leaves
    // this method. Clearing it afterwards would be skipped by the throw, and each of the four
    // frames would log another exception.
    if (onUpdate) std::exchange(onUpdate, nullptr)();
  }
};

// Suspends first, so the fault is raised when the routine is resumed and not inside Start. The
// function is taken by value because the coroutine outlives the call that created it.
Routine ThrowAfterAFrame(std::function<void()> fault) {
  co_await NextFrame();
  fault();
}

Routine WaitOn(std::function<void()> fault) {
  // The fault comes from the condition itself, not from the routine's body. The return is there to
  // give the lambda the bool result a condition needs.
  co_await Until{[fault] {
    fault();
    return true;
  }};
}

struct Fault {
  const char* name;
  std::function<void()> raise;
  const char* text;
};

struct Case {
  const char* name;
  const char* where;  // part of the exception line's stack
  // Arranges for `fault` to be thrown during the next frames of `scene`.
  std::function<void(Scene& scene, Bindings& bindings, std::function<void()> fault)> arrange;
};

}  // namespace

// Runs every pairing of six sites and two faults, twelve in all, each with a new log and scene.
TEST(FaultReport, EverySiteLogsOneExceptionLineAndTheGameGoesOn) {
  // The thrown int has no what(), so its line can only carry a fixed text.
  const std::vector<Fault> faults = {
      {"std::exception", [] { throw std::runtime_error("boom"); }, "boom"},
      {"something else", [] { throw 7; }, "unknown exception"},
  };
  const std::vector<Case> cases = {
      {"component hook", "Site.Update",
       [](Scene& s, Bindings&, std::function<void()> f) { s.CreateNode("site")->AddComponent<Site>()->onUpdate = f; }},
      {"stage hook", "stage hook faulty",
       [](Scene& s, Bindings&, std::function<void()> f) {
         // The hook stays registered for all four frames. The flag is set before f() is called, so
         // only the first run throws.
         s.AddStageHook(Stage::EndOfFrame, "faulty", [f, done = false]() mutable {
           if (!std::exchange(done, true)) f();
         });
       }},
      {"routine", "routine of Site",
       [](Scene& s, Bindings&, std::function<void()> f) {
         s.CreateNode("site")->AddComponent<Site>()->onStart = [f](Site& c) { c.StartRoutine(ThrowAfterAFrame(f)); };
       }},
      {"routine condition", "condition of a routine of Site",
       [](Scene& s, Bindings&, std::function<void()> f) {
         s.CreateNode("site")->AddComponent<Site>()->onStart = [f](Site& c) { c.StartRoutine(WaitOn(f)); };
       }},
      {"scene loaded handler", "scene loaded handler",
       [](Scene& s, Bindings&, std::function<void()> f) {
         // The event is raised right here, before any frame runs. The handler is not tied to the
         // scene, so it is removed by hand to keep it out of later cases. That line is reached
         // only if the raise does not let the fault through.
         const int id = SceneEvents::AddSceneLoaded([f](Scene&) { f(); });
         SceneEvents::RaiseSceneLoaded(s);
         SceneEvents::RemoveSceneLoaded(id);
       }},
      {"operation behind a button", "operation Menu.Fault",
       [](Scene& s, Bindings& b, std::function<void()> f) {
         b.Add<void>("Menu.Fault", std::function<void()>(f));
         auto* button = s.CreateNode("button")->AddComponent<Counter>();
         // The Counter is merely the component the click is said to come from. The list holds one
         // binding, to Menu.Fault with no arguments.
         InvokeBindings(*button, "onClick", {{"Menu.Fault", {}}});
       }},
  };
  for (const Case& c : cases) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(c.name) + ", throwing " + fault.name);
      // Declared before the scene and so destroyed after it, which keeps the listener in place
      // while the scene is torn down.
      LogCapture log;
      Scene scene;
      Bindings& bindings = scene.bindings();
      auto* bystander = scene.CreateNode("bystander")->AddComponent<Counter>();
      c.arrange(scene, bindings, fault.raise);
      for (int i = 0; i < 4; ++i) scene.Frame(0.0);

      // Four frames ran but the fault was raised once, so a second line would mean it was reported
      // twice.
      ASSERT_EQ(log.Count(LogType::Exception), 1u);
      EXPECT_EQ(log.Count(LogType::Error), 0u);
      for (const Line& l : log.lines) {
        if (l.type != LogType::Exception) continue;
        EXPECT_EQ(l.text, fault.text);
        EXPECT_NE(l.stack.find(c.where), std::string::npos) << l.stack;
      }
      // One update per frame: the fault may not cost an unrelated component even the frame in
      // which it happened.
      EXPECT_EQ(bystander->updates, 4);
    }
  }
}

TEST(FaultReport, ABadCallIsAnErrorAndTheOperationThrowingIsMarked) {
  LogCapture log;
  Bindings b;
  b.Add<void, std::string>("UI.Open", std::function<void(std::string)>([](std::string path) {
    // BadCall is how an operation rejects its arguments. The caller sees the message with the
    // operation's name in front, and `threw` stays false.
    throw BadCall("no screen at " + path);
  }));
  b.Add<void, int>("UI.Count", std::function<void(int)>([](int) {}));
  b.Add<void>("UI.Fault", std::function<void()>([] { throw std::logic_error("broken"); }));

  struct Want {
    const char* name;
    std::vector<nlohmann::json> args;
    const char* error;
    bool threw;
  };
  // UI.Count with "x" and 2 is wrong in number and in type; the expected text shows that the
  // number is checked first. The nullptr arrives as a JSON null, which is no integer.
  const Want calls[] = {
      {"UI.Open", {"GUI/Nowhere"}, "UI.Open: no screen at GUI/Nowhere", false},
      {"UI.Count", {"x", 2}, "UI.Count takes 1 argument(s), got 2", false},
      {"UI.Count", {nullptr}, "UI.Count: expected an integer", false},
      {"UI.Missing", {}, "no operation named UI.Missing", false},
      {"UI.Fault", {}, "UI.Fault threw: broken", true},
  };
  for (const Want& w : calls) {
    const BindingResult r = b.Call(w.name, w.args);
    EXPECT_FALSE(r.ok) << w.name;
    EXPECT_EQ(r.error, w.error);
    EXPECT_EQ(r.threw, w.threw) << w.name;
  }
  ASSERT_EQ(log.Count(LogType::Exception), 1u) << "only the operation that threw is a fault";
  // UI.Fault is called last, so finding it in the first line also shows that the four bad calls
  // before it logged nothing.
  EXPECT_EQ(log.lines[0].stack, "operation UI.Fault");
}

// A stage hook may remove another or add one while the stage runs: the removed one does not
// run, the added one waits for the next frame, and nobody runs twice.
TEST(FaultReport, StageHooksRunFromASnapshot) {
  Scene scene;
  std::vector<std::string> ran;
  // Hook ids, with 0 meaning none. The first hook captures them by reference because `second` gets
  // its id only after that hook is registered.
  int second = 0, added = 0;
  scene.AddStageHook(Stage::EndOfFrame, "first", [&] {
    ran.push_back("first");
    if (second) {
      // Setting `second` to 0 makes this block run once; otherwise every frame would add another
      // hook.
      scene.RemoveStageHook(std::exchange(second, 0));
      added = scene.AddStageHook(Stage::EndOfFrame, "added", [&] { ran.push_back("added"); });
    }
  });
  second = scene.AddStageHook(Stage::EndOfFrame, "second", [&] { ran.push_back("second"); });
  scene.Frame(0.0);
  // In this frame "first" removes "second" before its turn and adds "added", which is not in the
  // snapshot being run. The next frame runs "first" and then "added".
  EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
  scene.Frame(0.0);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "first", "added"}));
  EXPECT_NE(added, 0);
}
