// The bookkeeping every manager shares: its static instance, its fields in the inspection and
// its operations in the bindings, each in its own scene and each gone with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/bindings.h"
#include "engine/core/inspection.h"
#include "engine/core/scene.h"
#include "game_base/manager.h"

namespace {

// Runs Manager's bookkeeping through a minimal manager that records in a shared log what its own
// hooks see. AddProbe puts one into a scene and wakes it once the log is set; the test then keeps
// two scenes alive together and takes their probes away in turn. The static instance is shared by
// both scenes, while the inspection and the bindings belong to one scene each, so the two are
// checked separately.
struct Probe : quarnel::Manager<Probe>, engine::Inspectable {
  static constexpr const char* kName = "Probe";
  std::vector<std::string>* log = nullptr;
  int pokes = 0;

  void Poke() { ++pokes; }
  void AddBindings(engine::Bindings& b) override { b.Add("Probe.Poke", this, &Probe::Poke); }
  // What its own waking and teardown find: bookkeeping done first, undone after.
  void AfterAwake() override {
    if (log)
      log->push_back(std::string("awake: instance ") + (instance == this ? "is" : "is not") + " this, " +
                     (scene().inspection().Find(kName) == this && scene().bindings().Has("Probe.Poke") ? "listed" : "not listed"));
  }
  void BeforeDestroy() override {
    if (log)
      log->push_back(std::string("destroy: instance ") + (instance == this ? "is" : "is not") + " this, " +
                     (scene().bindings().Has("Probe.Poke") ? "listed" : "not listed"));
  }
  void Inspect(engine::FieldList& f) override { f.Add("pokes", pokes); }
};

Probe* AddProbe(engine::Scene& scene, std::vector<std::string>* log = nullptr) {
  engine::Node* n = scene.CreateNode("Managers");
  n->SetActive(false);  // the log goes in before it wakes
  auto* p = n->AddComponent<Probe>();
  p->log = log;
  n->SetActive(true);
  return p;
}

TEST(Manager, InstanceFollowsTheNewestAndOnlyItsOwnDestructionClearsIt) {
  std::vector<std::string> log;
  // Held outside the block, this scene outlives the older one, and reset() later picks the moment
  // it goes.
  auto b = std::make_unique<engine::Scene>();
  {
    engine::Scene a;
    Probe* inA = AddProbe(a, &log);
    EXPECT_EQ(Probe::instance, inA);
    Probe* inB = AddProbe(*b, &log);
    EXPECT_EQ(Probe::instance, inB) << "the newest wakes last and is the one reached";
    EXPECT_TRUE(a.bindings().Call("Probe.Poke", {}).ok);
    EXPECT_EQ(inA->pokes, 1) << "each scene's operations call its own manager";
    EXPECT_EQ(inB->pokes, 0);
    EXPECT_EQ(b->inspection().Find("Probe"), inB);

    a.DestroyImmediate(&inA->node());
    EXPECT_EQ(Probe::instance, inB) << "the older one going leaves the newer one reachable";
    EXPECT_EQ(a.inspection().Find("Probe"), nullptr);
    EXPECT_FALSE(a.bindings().Has("Probe.Poke"));
    EXPECT_TRUE(b->bindings().Has("Probe.Poke"));
  }
  EXPECT_EQ(Probe::instance, b->inspection().Find("Probe")) << "a scene going takes only its own";
  b.reset();
  EXPECT_EQ(Probe::instance, nullptr);
  // Each probe wakes as the instance. When the older one goes, the instance is already the newer
  // one, hence "is not this" in the third entry. Both teardowns still find the operation listed,
  // because BeforeDestroy runs before the bookkeeping is undone.
  EXPECT_EQ(log, (std::vector<std::string>{"awake: instance is this, listed", "awake: instance is this, listed",
                                            "destroy: instance is not this, listed", "destroy: instance is this, listed"}));
}

}  // namespace
