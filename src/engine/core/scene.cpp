#include "engine/core/scene.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/core/assert.h"
#include "engine/core/bindings.h"
#include "engine/core/inspection.h"
#include "engine/core/localization.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

namespace engine {

namespace {
Scene* gCurrent = nullptr;
constexpr size_t kWokenInPass = static_cast<size_t>(-1);
}  // namespace

// Marks a walk over the awake list; the list does not move while one is running.
struct AwakePass {
  explicit AwakePass(Scene& s) : scene(s) { ++scene.passDepth_; }
  ~AwakePass() {
    if (--scene.passDepth_ == 0) scene.EndPass();
  }
  Scene& scene;
};

Scene* Scene::current() { return gCurrent; }

size_t Scene::NextServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

Scene::Scene()
    : root_(Node::CreateDetached("")),
      routines_(time_),
      ownPrefs_(std::make_unique<Prefs>()),
      ownBindings_(std::make_unique<Bindings>()),
      ownInspection_(std::make_unique<Inspection>()),
      ownLocalization_(std::make_unique<Localization>()),
      prefs_(ownPrefs_.get()),
      bindings_(ownBindings_.get()),
      inspection_(ownInspection_.get()),
      localization_(ownLocalization_.get()) {
  root_->scene_ = this;
  gCurrent = this;
}

Scene::~Scene() {
  // Routine frames may hold handles into the tree: end them before the tree goes.
  routines_.StopEverything();
  // Every component hears it goes, newest first, while all of the scene still exists, so
  // managers can let go of their static instance and nothing dangles into the next scene.
  ++passDepth_;  // whatever wakes now never runs
  for (Component* c : wokenInPass_)
    if (c) awake_.push_back(c);
  wokenInPass_.clear();
  for (size_t i = awake_.size(); i-- > 0;) {
    Component* c = awake_[i];
    if (!c) continue;
    if (c->live_) {
      c->live_ = false;
      Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
  }
  tearingDown_ = true;
  routines_.StopEverything();
  root_.reset();
  if (gCurrent == this) gCurrent = nullptr;
}

void Scene::UsePrefs(Prefs* prefs) { prefs_ = prefs ? prefs : ownPrefs_.get(); }
void Scene::UseBindings(Bindings* bindings) { bindings_ = bindings ? bindings : ownBindings_.get(); }
void Scene::UseInspection(Inspection* inspection) { inspection_ = inspection ? inspection : ownInspection_.get(); }
void Scene::UseLocalization(Localization* localization) {
  localization_ = localization ? localization : ownLocalization_.get();
}

Node* Scene::CreateNode(std::string name, Node* parent) {
  return (parent ? parent : root_.get())->CreateChild(std::move(name));
}

void Scene::Guard(Component* c, const char* hook, const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    Log::UnhandledException(c->TypeName() + "." + hook);
  }
}

// ---- lifecycle

void Scene::WakeComponent(Component* c) {
  c->awake_ = true;
  c->updateOrder_ = c->UpdateOrder();
  c->passHooks_ = c->PassHooks();
  if (passDepth_ > 0) {
    c->awakeIndex_ = kWokenInPass;
    wokenInPass_.push_back(c);
  } else {
    InsertAwake(c);
  }
  Guard(c, "Awake", [c] { c->Awake(); });
}

void Scene::InsertAwake(Component* c) {
  // Right after the last live component of the same or a lower order, so the newest comes last
  // among equals. Most components share the default order and wake after the managers, so this
  // is usually the end of the list. Null entries (destroyed this frame) are stepped over.
  size_t pos = awake_.size();
  while (pos > 0) {
    Component* prev = awake_[pos - 1];
    if (prev && prev->updateOrder_ <= c->updateOrder_) break;
    --pos;
  }
  awake_.insert(awake_.begin() + static_cast<std::ptrdiff_t>(pos), c);
  for (size_t i = pos; i < awake_.size(); ++i)
    if (awake_[i]) awake_[i]->awakeIndex_ = i;
}

void Scene::EndPass() {
  // Joining wakes nothing, so the list stays put meanwhile, and keeps its room for the next
  // change of room's few hundred.
  for (Component* c : wokenInPass_)
    if (c) InsertAwake(c);
  wokenInPass_.clear();
}

std::vector<Component*> Scene::AwakeInUpdateOrder() const {
  std::vector<Component*> out;
  out.reserve(awake_.size());
  for (Component* c : awake_)
    if (c) out.push_back(c);
  return out;
}

void Scene::ComponentActivated(Component* c) {
  if (tearingDown_ || c->pendingDestroy_) return;
  if (!c->awake_) WakeComponent(c);
  // Awake may have switched its own node or itself off.
  if (!c->enabled_ || !c->node_->activeInHierarchy() || c->live_) return;
  c->live_ = true;
  Guard(c, "OnEnable", [c] { c->OnEnable(); });
  if (!c->started_ && !c->startQueued_) {
    c->startQueued_ = true;
    pendingStart_.emplace_back(c);
  }
}

void Scene::ComponentDeactivated(Component* c) {
  if (tearingDown_) return;
  // Routines end with the node's activity, not with the component's enabled flag.
  if (!c->node_->activeInHierarchy()) routines_.StopAll(c);
  if (!c->live_) return;
  c->live_ = false;
  Guard(c, "OnDisable", [c] { c->OnDisable(); });
}

void Scene::RunPendingStarts() {
  while (!pendingStart_.empty()) {
    // Starts may queue more. The spare list lends its room to the next queue (unless a Start
    // runs the starts itself and holds it), so a change of room does not grow one afresh.
    std::vector<Ref<Component>> batch;
    batch.swap(spareStarts_);
    batch.swap(pendingStart_);
    for (auto& ref : batch) {
      Component* c = ref.get();
      if (!c) continue;
      c->startQueued_ = false;
      if (c->started_ || !c->live_ || c->pendingDestroy_) continue;
      c->started_ = true;
      Guard(c, "Start", [c] { c->Start(); });
    }
    batch.clear();
    if (batch.capacity() > spareStarts_.capacity()) spareStarts_.swap(batch);
  }
}

// ---- templates and destruction

Node* Scene::Instantiate(const Node& source, Node* parent) { return Place(source.CloneTree(), parent); }

Node* Scene::Instantiate(const Node& source, Node* parent, const Vec3& position, const Quat& rotation) {
  return Place(source.CloneTree(), parent, position, rotation);
}

Node* Scene::Place(std::unique_ptr<Node> copy, Node* parent) {
  return (parent ? parent : root_.get())->Adopt(std::move(copy));
}

Node* Scene::Place(std::unique_ptr<Node> copy, Node* parent, const Vec3& position, const Quat& rotation) {
  if (!copy) return nullptr;
  Node* p = parent ? parent : root_.get();
  // Place it before it wakes, so Awake already sees the final pose.
  copy->SetLocalPosition(p->InverseTransformPoint(position));
  copy->SetLocalRotation(glm::inverse(p->rotation()) * rotation);
  return p->Adopt(std::move(copy));
}

void Scene::Destroy(Node* node, float delaySeconds) {
  if (!node || node == root_.get() || node->pendingDestroy_) return;
  if (delaySeconds > 0.f) {
    timedDestroy_.push_back({node->ref(), time_.gameTime + delaySeconds});
    return;
  }
  node->pendingDestroy_ = true;
  destroyQueue_.push_back(node->ref());
}

void Scene::Destroy(Component* component) {
  if (!component || component->pendingDestroy_) return;
  component->pendingDestroy_ = true;
  componentDestroyQueue_.emplace_back(component);
}

void Scene::DestroyImmediate(Node* node) {
  if (!node || node == root_.get()) return;
  DestroyNow(node);
}

void Scene::DestroyComponentNow(Component* c) {
  c->pendingDestroy_ = true;
  routines_.StopAll(c);
  if (c->live_) {
    c->live_ = false;
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
  }
  if (c->awake_) {
    Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    if (c->awakeIndex_ == kWokenInPass) {
      std::replace(wokenInPass_.begin(), wokenInPass_.end(), c, static_cast<Component*>(nullptr));
    } else {
      QUARNEL_ASSERT(c->awakeIndex_ < awake_.size() && awake_[c->awakeIndex_] == c,
                     "a component being destroyed is not at its awake slot");
      awake_[c->awakeIndex_] = nullptr;
      ++nullAwake_;
    }
  }
}

void Scene::DestroyNow(Node* node) {
  // Mark the whole subtree first, so hooks that run below cannot schedule work on it.
  std::vector<Node*> order{node};
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->pendingDestroy_ = true;
    for (auto& c : order[i]->children_) order.push_back(c.get());
  }
  for (Node* n : order)
    for (auto& c : n->components_) DestroyComponentNow(c.get());
  if (node->parent_) node->Detach();  // the returned owner deletes the subtree here
}

void Scene::ProcessDestroyQueue() {
  if (!timedDestroy_.empty()) {
    for (auto& t : timedDestroy_) {
      if (t.node && time_.gameTime >= t.atGameTime - 1e-9) Destroy(t.node.get());
    }
    std::erase_if(timedDestroy_, [](const TimedDestroy& t) { return !t.node || t.node->pendingDestroy_; });
  }
  // OnDestroy hooks may destroy more: keep going until nothing is queued.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    auto components = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& ref : components) {
      Component* c = ref.get();
      if (!c) continue;
      DestroyComponentNow(c);
      auto& list = c->node_->components_;
      std::erase_if(list, [c](auto& p) { return p.get() == c; });
    }
    auto nodes = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : nodes)
      if (Node* n = ref.get()) DestroyNow(n);
  }
  CompactComponents();
}

void Scene::CompactComponents() {
  if (nullAwake_ == 0) return;
  size_t w = 0;
  for (size_t r = 0; r < awake_.size(); ++r) {
    if (!awake_[r]) continue;
    awake_[r]->awakeIndex_ = w;
    awake_[w++] = awake_[r];
  }
  awake_.resize(w);
  nullAwake_ = 0;
}

// ---- the frame

int Scene::AddStageHook(Stage stage, std::string name, StageHook hook) {
  hooks_[static_cast<size_t>(stage)].push_back({nextHookId_, std::move(name), std::make_shared<StageHook>(std::move(hook))});
  return nextHookId_++;
}

void Scene::RemoveStageHook(int id) {
  for (auto& list : hooks_) std::erase_if(list, [id](const Hook& h) { return h.id == id; });
}

void Scene::RunHooks(Stage stage) {
  // A hook may add or remove hooks: the ones registered when the stage began run, except those
  // removed meanwhile, and a hook that removes itself lives until it returns.
  const std::vector<Hook> snapshot = hooks_[static_cast<size_t>(stage)];
  for (const Hook& hook : snapshot) {
    const auto& list = hooks_[static_cast<size_t>(stage)];
    if (std::none_of(list.begin(), list.end(), [&](const Hook& h) { return h.id == hook.id; })) continue;
    try {
      (*hook.fn)();
    } catch (...) {
      Log::UnhandledException("stage hook " + hook.name);
    }
  }
}

void Scene::RunFixedStep() {
  time_.inFixedStep = true;
  time_.deltaTime = time_.fixedDeltaTime;
  time_.fixedTime += time_.fixedDeltaTime;
  ++time_.stepCount;
  RunPendingStarts();
  {
    AwakePass pass(*this);
    for (size_t i = 0; i < awake_.size(); ++i) {
      Component* c = awake_[i];
      if (c && c->live_ && c->started_ && (c->passHooks_ & Component::kFixedUpdatePass))
        Guard(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    }
  }
  RunHooks(Stage::PhysicsSync);
  routines_.ResumePhysicsWaits();
  time_.inFixedStep = false;
}

void Scene::RunUpdates() {
  RunPendingStarts();
  AwakePass pass(*this);
  for (size_t i = 0; i < awake_.size(); ++i) {
    Component* c = awake_[i];
    if (c && c->live_ && c->started_ && (c->passHooks_ & Component::kUpdatePass)) Guard(c, "Update", [c] { c->Update(); });
  }
}

void Scene::Frame(double realDeltaSeconds) {
  // Clocks: real time always advances; game time is scaled and capped per frame.
  ++time_.frameCount;
  time_.realTime += realDeltaSeconds;
  time_.unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
  time_.unscaledDeltaSeconds = realDeltaSeconds;
  const double gameDelta = std::min<double>(realDeltaSeconds, time_.maximumDeltaTime) * time_.timeScale;
  time_.gameTime += gameDelta;
  time_.accumulator += gameDelta;

  // Input: devices and actions.
  RunHooks(Stage::Input);
  // Physics steps: as many fixed steps as the accumulated game time holds.
  const double step = time_.fixedDeltaTime;
  while (time_.accumulator + 1e-9 >= step) {
    time_.accumulator -= step;
    RunFixedStep();
  }
  if (time_.accumulator < 0) time_.accumulator = 0;
  time_.deltaTime = static_cast<float>(gameDelta);
  // Updates, then the routines that wait for a frame, seconds or a condition.
  RunUpdates();
  routines_.ResumeFrameWaits();
  // Navigation agents, audio, drawing.
  RunHooks(Stage::Navigation);
  RunHooks(Stage::Audio);
  RunHooks(Stage::Render);
  // Deferred destruction: destroyed nodes leave their parents here.
  ProcessDestroyQueue();
  RunHooks(Stage::EndOfFrame);
}

void Scene::NotifyApplicationPause(bool paused) {
  AwakePass pass(*this);
  for (size_t i = 0; i < awake_.size(); ++i)
    if (Component* c = awake_[i]) Guard(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}

void Scene::NotifyApplicationQuit() {
  AwakePass pass(*this);
  for (size_t i = 0; i < awake_.size(); ++i)
    if (Component* c = awake_[i]) Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
}

// ---- checks

std::vector<std::string> Scene::Validate() const {
  std::vector<std::string> problems;
  auto fail = [&](std::string p) {
    if (problems.size() < 20) problems.push_back(std::move(p));
  };
  if (passDepth_ != 0) fail("a pass over the awake components is still open");
  if (!wokenInPass_.empty()) fail(std::to_string(wokenInPass_.size()) + " component(s) woken in a pass never joined the awake list");
  // The awake list: each entry knows its slot, and the order never goes down.
  const Component* previous = nullptr;
  for (size_t i = 0; i < awake_.size(); ++i) {
    const Component* c = awake_[i];
    if (!c) continue;
    // Named only when something is wrong: the fixtures validate every frame of long walks.
    auto who = [c] { return c->TypeName() + (c->nodePtr() ? " on " + c->nodePtr()->Path() : std::string(" without a node")); };
    if (c->awakeIndex_ != i) fail(who() + " sits at awake slot " + std::to_string(i) + " but records " + std::to_string(c->awakeIndex_));
    if (!c->awake_) fail(who() + " is in the awake list but not awake");
    if (previous && previous->updateOrder_ > c->updateOrder_)
      fail(who() + " (order " + std::to_string(c->updateOrder_) + ") runs after " + previous->TypeName() + " (order " +
           std::to_string(previous->updateOrder_) + ")");
    previous = c;
  }
  // The tree: links both ways, the scene pointer, the active flags, nothing left to destroy.
  std::vector<const Node*> stack{root_.get()};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->scene_ != this) fail(n->Path() + " does not point at its scene");
    if (n != root_.get() && n->pendingDestroy_) fail(n->Path() + " is pending destruction after the frame ended");
    const bool parentActive = n->parent_ ? n->parent_->activeInHierarchy_ : true;
    if (n != root_.get() && n->activeInHierarchy_ != (parentActive && n->activeSelf_))
      fail(n->Path() + " is " + (n->activeInHierarchy_ ? "active" : "inactive") + " in the hierarchy against its own and its parent's flags");
    for (const auto& comp : n->components_) {
      const Component* c = comp.get();
      if (c->node_ != n) fail(c->TypeName() + " listed on " + n->Path() + " belongs to another node");
      if (c->pendingDestroy_) fail(c->TypeName() + " on " + n->Path() + " is pending destruction after the frame ended");
      if (c->awake_ && (c->awakeIndex_ >= awake_.size() || awake_[c->awakeIndex_] != c))
        fail(c->TypeName() + " on " + n->Path() + " is awake but not at its awake slot");
    }
    for (const auto& child : n->children_) {
      if (child->parent_ != n) fail(child->Path() + " is a child of " + n->Path() + " but names another parent");
      stack.push_back(child.get());
    }
  }
  return problems;
}

}  // namespace engine
