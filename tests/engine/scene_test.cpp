// The scene graph and component lifecycle, as the game relies on them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/bindings.h"
#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/layers.h"
#include "engine/core/localization.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

// Records every hook it receives, in one log shared by all probes of a test.
struct Probe : Behaviour<Probe> {
  std::vector<std::string>* log = nullptr;
  std::string id;
  void Note(const char* hook) const {
    if (log) log->push_back(id + ":" + hook);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

Probe* AddProbe(Node* n, std::vector<std::string>& log, std::string id) {
  auto* p = n->AddComponent<Probe>();
  p->log = &log;
  p->id = std::move(id);
  return p;
}

std::vector<std::string> Filter(const std::vector<std::string>& log, const std::string& hook) {
  std::vector<std::string> out;
  for (auto& l : log)
    if (l.ends_with(":" + hook)) out.push_back(l);
  return out;
}

}  // namespace

TEST(Scene, LifecycleOrderAcrossATree) {
  std::vector<std::string> log;  // outlives the scene, whose teardown the probes still report
  Scene scene;
  // Built detached, as a template would be: nothing wakes until it enters the scene.
  auto tree = Node::CreateDetached("room");
  auto* lamp = tree->CreateChild("lamp");
  auto* hidden = tree->CreateChild("hidden");
  hidden->SetActive(false);
  // Components are created before the tree enters the scene, so wiring them up happens first.
  Probe* pRoom = tree->AddComponent<Probe>();
  Probe* pLamp = lamp->AddComponent<Probe>();
  Probe* pHidden = hidden->AddComponent<Probe>();
  for (auto [p, id] : {std::pair{pRoom, "room"}, {pLamp, "lamp"}, {pHidden, "hidden"}}) {
    p->log = &log;
    p->id = id;
  }
  EXPECT_TRUE(log.empty()) << "detached trees get no hooks";

  Node* room = scene.root().Adopt(std::move(tree));
  EXPECT_EQ(log, (std::vector<std::string>{"room:Awake", "room:OnEnable", "lamp:Awake", "lamp:OnEnable"}));
  log.clear();

  scene.Frame(0.02);  // one physics step and one frame
  EXPECT_EQ(log, (std::vector<std::string>{"room:Start", "lamp:Start", "room:FixedUpdate", "lamp:FixedUpdate",
                                           "room:Update", "lamp:Update"}));
  log.clear();

  // Activating the hidden node wakes its component late; Start comes before its first Update.
  hidden->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"hidden:Awake", "hidden:OnEnable"}));
  log.clear();
  scene.time().timeScale = 0;  // no steps: only Start and Update
  scene.Frame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"hidden:Start", "room:Update", "lamp:Update", "hidden:Update"}));
  log.clear();

  // Deactivating the parent disables the whole subtree; reactivating enables without Awake or Start.
  room->SetActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"room:OnDisable", "lamp:OnDisable", "hidden:OnDisable"}));
  log.clear();
  scene.Frame(0.02);
  EXPECT_TRUE(log.empty()) << "inactive nodes get no Update";
  room->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"room:OnEnable", "lamp:OnEnable", "hidden:OnEnable"}));
  log.clear();

  // A disabled component keeps its place but gets no hooks.
  pLamp->SetEnabled(false);
  scene.Frame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"lamp:OnDisable", "room:Update", "hidden:Update"}));
}

TEST(Scene, ComponentOnDisabledNodeStartsWhenFirstEnabled) {
  std::vector<std::string> log;  // outlives the scene, whose teardown the probes still report
  Scene scene;
  Node* n = scene.CreateNode("n");
  Probe* p = n->AddComponent<Probe>();
  p->log = &log;
  p->id = "p";
  // Awake already ran inside AddComponent, before the fields above were set; disable now.
  p->SetEnabled(false);
  log.clear();
  scene.Frame(0.02);
  EXPECT_TRUE(log.empty());
  p->SetEnabled(true);
  scene.Frame(0.0);
  EXPECT_EQ(log, (std::vector<std::string>{"p:OnEnable", "p:Start", "p:Update"}));
}

TEST(Scene, DestroyTakesEffectAtEndOfFrameOrAfterGameSeconds) {
  std::vector<std::string> log;  // outlives the scene, whose teardown the probes still report
  Scene scene;
  Node* parent = scene.CreateNode("parent");
  Node* a = parent->CreateChild("a");
  Node* b = parent->CreateChild("b");
  AddProbe(a, log, "a");
  NodeRef refA = a->ref(), refB = b->ref();

  scene.Destroy(a);
  EXPECT_EQ(parent->childCount(), 2u) << "still a child until the frame ends";
  EXPECT_TRUE(refA);
  scene.Frame(0.0);
  EXPECT_EQ(parent->childCount(), 1u);
  EXPECT_FALSE(refA) << "handles read empty after destruction";
  EXPECT_EQ(Filter(log, "OnDestroy"), std::vector<std::string>{"a:OnDestroy"});
  EXPECT_EQ(Filter(log, "OnDisable"), std::vector<std::string>{"a:OnDisable"});

  // Delayed destruction counts game time: a time scale of 0 holds it back.
  scene.Destroy(b, 1.0f);
  scene.time().timeScale = 0;
  for (int i = 0; i < 120; ++i) scene.Frame(1.0 / 60);
  EXPECT_TRUE(refB);
  scene.time().timeScale = 1;
  for (int i = 0; i < 59; ++i) scene.Frame(1.0 / 60);
  EXPECT_TRUE(refB) << "not yet a second of game time";
  scene.Frame(1.0 / 60);
  scene.Frame(1.0 / 60);
  EXPECT_FALSE(refB);
  EXPECT_EQ(parent->childCount(), 0u);
}

TEST(Scene, ExceptionInAHookIsLoggedAndTheFrameGoesOn) {
  struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
  };
  struct Counter : Component {
    int updates = 0;
    void Update() override { ++updates; }
  };
  Scene scene;
  std::vector<std::pair<std::string, LogType>> seen;
  const int id = Log::AddListener([&](const std::string& text, const std::string&, LogType t) { seen.push_back({text, t}); });
  Log::SetEcho(false);
  scene.CreateNode("t")->AddComponent<Thrower>();
  auto* counter = scene.CreateNode("c")->AddComponent<Counter>();
  scene.Frame(0.0);
  scene.Frame(0.0);
  Log::RemoveListener(id);
  Log::SetEcho(true);
  EXPECT_EQ(counter->updates, 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "boom");
  EXPECT_EQ(seen[0].second, LogType::Exception);
}

TEST(Scene, FindBySlashPathIncludingInactiveAndIndices) {
  Scene scene;
  Node* gui = scene.CreateNode("GUI");
  Node* play = gui->CreateChild("PlayUI");
  play->SetActive(false);
  Node* inter = play->CreateChild("Interaction");
  Node* dotted = gui->CreateChild("Level 0.1");

  EXPECT_EQ(scene.Find("GUI/PlayUI/Interaction"), inter) << "inactive nodes are found";
  EXPECT_EQ(gui->Find("PlayUI/Interaction"), inter) << "relative to a node";
  EXPECT_EQ(scene.Find("/GUI//PlayUI/"), play) << "stray slashes are ignored";
  EXPECT_EQ(scene.Find("GUI/Level 0.1"), dotted);
  EXPECT_EQ(scene.Find("GUI/#0/#0"), inter);
  EXPECT_EQ(scene.Find("GUI/#5"), nullptr);
  EXPECT_EQ(scene.Find("GUI/Missing/Interaction"), nullptr);
  EXPECT_EQ(scene.Find(""), nullptr);
  EXPECT_EQ(inter->Path(), "GUI/PlayUI/Interaction");
}

TEST(Scene, ComponentsFoundOnNodeOrAncestors) {
  struct Marker : Component {};
  struct Other : Component {};
  Scene scene;
  Node* top = scene.CreateNode("top");
  Node* mid = top->CreateChild("mid");
  Node* leaf = mid->CreateChild("leaf");
  auto* m = top->AddComponent<Marker>();
  EXPECT_EQ(leaf->GetComponentInParent<Marker>(), m);
  EXPECT_EQ(leaf->GetComponent<Marker>(), nullptr);
  EXPECT_EQ(leaf->GetComponentInParent<Other>(), nullptr);
  leaf->AddComponent<Other>();
  mid->SetActive(false);
  EXPECT_TRUE(top->GetComponentsInChildren<Other>().empty());
  EXPECT_EQ(top->GetComponentsInChildren<Other>(true).size(), 1u);
}

TEST(Scene, InstantiateClonesATemplateAndWakesIt) {
  struct Tagged : Behaviour<Tagged> {
    int value = 0;
    int awakes = 0;
    void Awake() override { ++awakes; }
  };
  Scene scene;
  auto tmpl = Node::CreateDetached("Hall");
  tmpl->SetTag("Hiding");
  tmpl->SetLayer(Layers::NameToLayer("Room"));
  Node* spawn = tmpl->CreateChild("Spawnpoint");
  spawn->SetLocalPosition({1, 0, 2});
  tmpl->AddComponent<Tagged>()->value = 7;

  Node* parent = scene.CreateNode("Rooms");
  parent->SetLocalPosition({10, 0, 0});
  Node* clone = scene.Instantiate(*tmpl, parent, {20, 0, 0}, EulerDegrees({0, 90, 0}));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->parent(), parent);
  EXPECT_EQ(clone->tag(), "Hiding");
  EXPECT_EQ(Layers::LayerToName(clone->layer()), "Room");
  auto* t = clone->GetComponent<Tagged>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->value, 7);
  EXPECT_EQ(t->awakes, 1);
  EXPECT_EQ(tmpl->GetComponent<Tagged>()->awakes, 0) << "the template itself never wakes";
  // The clone sits at the world pose asked for; its children follow.
  EXPECT_NEAR(clone->position().x, 20, 1e-4);
  const Vec3 sp = clone->Find("Spawnpoint")->position();
  EXPECT_NEAR(sp.x, 22, 1e-4);  // local (1, 0, 2) turned 90 degrees: +z becomes +x
  EXPECT_NEAR(sp.z, -1, 1e-4);
}

TEST(Scene, SetParentKeepsOrResetsWorldPose) {
  Scene scene;
  Node* a = scene.CreateNode("a");
  a->SetLocalPosition({5, 0, 0});
  a->SetLocalRotation(EulerDegrees({0, 90, 0}));
  Node* b = scene.CreateNode("b");
  b->SetLocalPosition({1, 2, 3});

  b->SetParent(a, true);
  EXPECT_NEAR(glm::distance(b->position(), Vec3(1, 2, 3)), 0, 1e-4);
  b->SetParent(nullptr, false);
  EXPECT_EQ(b->parent(), &scene.root());
  EXPECT_NEAR(glm::distance(b->position(), b->localPosition()), 0, 1e-5);

  // A node cannot become its own ancestor.
  Log::SetEcho(false);
  Node* child = a->CreateChild("child");
  a->SetParent(child);
  Log::SetEcho(true);
  EXPECT_EQ(a->parent(), &scene.root());
}

TEST(Scene, MovingUnderAnInactiveParentDisables) {
  std::vector<std::string> log;  // outlives the scene, whose teardown the probes still report
  Scene scene;
  Node* shelf = scene.CreateNode("DeletedRooms");
  shelf->SetActive(false);
  Node* room = scene.CreateNode("room");
  AddProbe(room, log, "room");
  log.clear();
  room->SetParent(shelf);
  EXPECT_FALSE(room->activeInHierarchy());
  EXPECT_EQ(log, std::vector<std::string>{"room:OnDisable"});
}

// Every pass calls components by update order, then wake order; a component that wakes inside
// a pass joins from the next pass, at its own place, and a destroyed one leaves no gap.
TEST(Scene, PassesFollowUpdateOrderThenWakeOrder) {
  struct Ordered : Component {
    int order = 0;
    std::string id;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onFixed;
    int UpdateOrder() const override { return order; }
    void FixedUpdate() override {
      log->push_back(id);
      if (onFixed) std::exchange(onFixed, nullptr)();
    }
    void Update() override { log->push_back(id + "'"); }
  };
  std::vector<std::string> log;
  Scene scene;
  auto add = [&](const std::string& id, int order) {
    Node* n = scene.CreateNode(id);
    auto c = std::make_unique<Ordered>();
    c->order = order;
    c->id = id;
    c->log = &log;
    // Attached to an inactive node so the order is set before it wakes.
    n->SetActive(false);
    auto* raw = static_cast<Ordered*>(n->AttachComponent(std::move(c)));
    n->SetActive(true);
    return raw;
  };
  add("late", 5);
  Ordered* early = add("early", -5);
  add("a", 0);
  Ordered* b = add("b", 0);
  add("mid", -1);
  early->onFixed = [&] { add("first", -10); };

  scene.time().timeScale = 1;
  scene.Frame(scene.time().fixedDeltaTime);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "mid", "a", "b", "late",  // "first" waits
                                           "first'", "early'", "mid'", "a'", "b'", "late'"}));

  log.clear();
  scene.Destroy(b->nodePtr());
  scene.Frame(0.0);  // b leaves at the end of this frame
  add("c", 0);
  scene.Frame(scene.time().fixedDeltaTime);
  std::vector<std::string> fixed;
  for (auto& l : log)
    if (!l.ends_with("'")) fixed.push_back(l);
  EXPECT_EQ(fixed, (std::vector<std::string>{"first", "early", "mid", "a", "c", "late"}));

  std::vector<std::string> listed;
  for (Component* c : scene.AwakeInUpdateOrder()) listed.push_back(static_cast<Ordered*>(c)->id);
  EXPECT_EQ(listed, (std::vector<std::string>{"first", "early", "mid", "a", "c", "late"}));
}

// Passes skip the components that override neither hook, and only those: a hook added in a
// class derived from a Behaviour, or inherited from a base between, is still called.
namespace {
struct Quiet : Behaviour<Quiet> {};
struct OnlyFixed : Behaviour<OnlyFixed> {
  int* fixed = nullptr;
  void FixedUpdate() override { ++*fixed; }
};
struct QuietBase : Behaviour<QuietBase> {};
struct LoudChild : QuietBase {  // no Behaviour of its own
  int* updates = nullptr;
  void Update() override { ++*updates; }
};
struct UpdatingBase : Component {
  int* updates = nullptr;
  void Update() override { ++*updates; }
};
struct InheritsUpdate : Behaviour<InheritsUpdate, UpdatingBase> {};
}  // namespace

TEST(Scene, PassesCallTheHooksAComponentHasAndSkipTheRest) {
  struct Case {
    const char* what;
    unsigned hooks;
  } cases[] = {
      {"none", Quiet().PassHooks()},
      {"fixed", OnlyFixed().PassHooks()},
      {"derived", LoudChild().PassHooks()},
      {"inherited", InheritsUpdate().PassHooks()},
      {"plain", UpdatingBase().PassHooks()},
  };
  const unsigned both = Component::kUpdatePass | Component::kFixedUpdatePass;
  const unsigned want[] = {0u, Component::kFixedUpdatePass, both, Component::kUpdatePass, both};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].hooks, want[i]) << cases[i].what;

  Scene scene;
  int fixed = 0, childUpdates = 0, inheritedUpdates = 0;
  Node* n = scene.CreateNode("n");
  n->AddComponent<Quiet>();
  n->AddComponent<OnlyFixed>()->fixed = &fixed;
  n->AddComponent<LoudChild>()->updates = &childUpdates;
  n->AddComponent<InheritsUpdate>()->updates = &inheritedUpdates;
  scene.time().timeScale = 1;
  for (int i = 0; i < 3; ++i) scene.Frame(scene.time().fixedDeltaTime);
  EXPECT_EQ(fixed, 3);
  EXPECT_EQ(childUpdates, 3);
  EXPECT_EQ(inheritedUpdates, 3);
}

// The validator holds on a scene that woke, moved, switched off and destroyed things inside
// its passes, and names what is left over when the frame's destruction has not run yet.
TEST(Scene, ValidateHoldsBetweenFramesAndNamesLeftovers) {
  struct Churn : Component {
    int order = 0;
    int UpdateOrder() const override { return order; }
    void Update() override {
      Node* spare = node().CreateChild("spare");
      spare->AddComponent<Churn>()->order = -order;
      if (node().childCount() > 2) scene().Destroy(node().child(0));
      if (node().childCount() > 1) node().child(1)->SetActive(!node().child(1)->activeSelf());
    }
  };
  Scene scene;
  scene.time().timeScale = 1;
  for (int i = 0; i < 3; ++i) scene.CreateNode("n" + std::to_string(i))->AddComponent<Churn>()->order = i - 1;
  for (int f = 0; f < 5; ++f) {
    scene.Frame(scene.time().fixedDeltaTime);
    EXPECT_EQ(scene.Validate(), std::vector<std::string>{}) << "after frame " << f;
  }
  Node* doomed = scene.CreateNode("doomed");
  scene.Destroy(doomed);
  EXPECT_EQ(scene.Validate(), std::vector<std::string>{"doomed is pending destruction after the frame ended"});
  scene.Frame(0.0);
  EXPECT_EQ(scene.Validate(), std::vector<std::string>{});
}

namespace {
// Registers itself and an operation on waking and writes the profile when it goes, as the
// game's managers do, with no check that any of it exists.
struct Registrar : Behaviour<Registrar>, Inspectable {
  int calls = 0;
  void Awake() override {
    scene().inspection().Register("Registrar", this);
    scene().bindings().Add("Registrar.Call", this, &Registrar::Call);
  }
  void OnDestroy() override { scene().prefs().SetInt("Registrar gone", 1); }
  void Call() { ++calls; }
  void Inspect(FieldList& f) override { f.Add("calls", calls); }
};
}  // namespace

TEST(Scene, EverySceneHasItsOwnProfileOperationsInspectionAndStrings) {
  Prefs handedIn;
  {
    Scene a;
    Scene b;
    EXPECT_EQ(a.localization().Get("menu_play"), "menu_play") << "no tables: the key shows";
    auto* r = a.CreateNode("r")->AddComponent<Registrar>();
    EXPECT_TRUE(a.bindings().Call("Registrar.Call", {}).ok);
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(a.inspection().Find("Registrar"), r);
    // A second scene alive at the same time shares none of it.
    EXPECT_FALSE(b.bindings().Has("Registrar.Call"));
    EXPECT_EQ(b.inspection().Find("Registrar"), nullptr);
    b.prefs().SetInt("only b", 1);
    EXPECT_FALSE(a.prefs().HasKey("only b"));

    // A store handed in is the one read and written, through the teardown too; null hands the
    // scene's own back.
    b.UsePrefs(&handedIn);
    EXPECT_FALSE(b.prefs().HasKey("only b"));
    b.UsePrefs(nullptr);
    EXPECT_TRUE(b.prefs().HasKey("only b"));
    a.UsePrefs(&handedIn);
  }
  EXPECT_EQ(handedIn.GetInt("Registrar gone"), 1);
}
