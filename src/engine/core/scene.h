#pragma once
// The scene: the tree of nodes, its clocks and random source, routines, deferred destruction
// and the frame pipeline. One scene runs at a time; Scene::current() reaches it.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/time.h"

namespace engine {

class Prefs;
class Localization;
class Bindings;
class Inspection;

// Where a subsystem's work runs inside a frame, in this order.
enum class Stage {
  Input,        // read devices, feed actions
  PhysicsSync,  // inside each physics step, after the FixedUpdates
  Navigation,   // agents move
  Audio,        // sources follow their nodes, the mixer advances
  Render,       // draw the 3D view, post-processing and the UI
  EndOfFrame,   // after deferred destruction
  Count
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  static Scene* current();

  // ---- tree
  Node& root() { return *root_; }
  Node* CreateNode(std::string name, Node* parent = nullptr);
  // Finds by slash path from the root ("GUI/PlayUI/Interaction"); inactive nodes too.
  Node* Find(std::string_view path) const { return root_->Find(path); }
  // Clones a node tree (a template or a live node) under `parent` (null: the root) and wakes it.
  Node* Instantiate(const Node& source, Node* parent = nullptr);
  Node* Instantiate(const Node& source, Node* parent, const Vec3& position, const Quat& rotation);
  // Adopts a detached copy (one made ahead, see CloneStock) as Instantiate adopts its clone.
  Node* Place(std::unique_ptr<Node> copy, Node* parent = nullptr);
  Node* Place(std::unique_ptr<Node> copy, Node* parent, const Vec3& position, const Quat& rotation);
  // Deferred: the node leaves its parent at the end of this frame, or after `delaySeconds` of game time.
  void Destroy(Node* node, float delaySeconds = 0.f);
  void Destroy(Component* component);
  // Immediately, with OnDisable and OnDestroy. Only for teardown outside the frame loop.
  void DestroyImmediate(Node* node);

  // ---- clocks and random
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  Clock& clock() { return clock_; }
  RoutineScheduler& routines() { return routines_; }

  // ---- services every scene has from construction: the profile store, the named operations,
  // the inspected managers and the string tables. A bare scene (a test world) starts with its
  // own: an in-memory profile, no operations, no managers, no strings. A host that keeps longer
  // lived ones (the app's profile file and loaded tables, a test's own store) hands them in with
  // Use...; null hands the scene's own back. What is handed in must outlive the scene or be
  // handed back before it goes, since the scene's teardown still reaches it.
  Prefs& prefs() const { return *prefs_; }
  Bindings& bindings() const { return *bindings_; }
  Inspection& inspection() const { return *inspection_; }
  Localization& localization() const { return *localization_; }
  void UsePrefs(Prefs* prefs);
  void UseBindings(Bindings* bindings);
  void UseInspection(Inspection* inspection);
  void UseLocalization(Localization* localization);

  // ---- plug-ins a host may hang on the scene (physics world, navigation, audio, renderer...);
  // each may be missing, so every look-up is tested.
  template <class T>
  void SetService(T* service) {
    static_assert(!kOwned<T>, "the scene owns this service: use Use...() and its accessor");
    const size_t slot = ServiceSlot<T>();
    if (slot >= services_.size()) services_.resize(slot + 1, nullptr);
    services_[slot] = service;
  }
  template <class T>
  T* GetService() const {
    static_assert(!kOwned<T>, "the scene always has this service: use its accessor");
    const size_t slot = ServiceSlot<T>();
    return slot < services_.size() ? static_cast<T*>(services_[slot]) : nullptr;
  }

  // ---- the frame
  using StageHook = std::function<void()>;
  int AddStageHook(Stage stage, std::string name, StageHook hook);
  void RemoveStageHook(int id);
  // One frame of `realDeltaSeconds` (see the pipeline in scene.cpp).
  void Frame(double realDeltaSeconds);
  // Runs the Start of every component waiting for its first frame (the loop does this itself;
  // the app calls it once after building the scene, so scripts begin in the started game).
  void RunPendingStarts();
  // App notifications, delivered to every awake component.
  void NotifyApplicationPause(bool paused);
  void NotifyApplicationQuit();
  bool quitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }

  // Calls one hook of a component; an exception it throws is logged and the frame goes on.
  static void Guard(Component* c, const char* hook, const std::function<void()>& call);

  // The awake components in the order every pass calls them: by UpdateOrder, then wake order.
  std::vector<Component*> AwakeInUpdateOrder() const;
  // The scene's invariants, checked between frames: every awake component at its slot and in
  // update order, parent and child links that agree, active flags that follow the parents,
  // nothing pending destruction left in the tree. Empty when all hold; else one line per fault.
  std::vector<std::string> Validate() const;

 private:
  template <class T>
  static constexpr bool kOwned = std::is_same_v<T, Prefs> || std::is_same_v<T, Bindings> ||
                                 std::is_same_v<T, Inspection> || std::is_same_v<T, Localization>;

  friend class Node;
  friend class Component;
  void ComponentActivated(Component* c);    // node became active or component enabled
  void ComponentDeactivated(Component* c);  // the reverse
  void WakeComponent(Component* c);
  void InsertAwake(Component* c);
  void EndPass();
  void RunFixedStep();
  void RunUpdates();
  void RunHooks(Stage stage);
  void ProcessDestroyQueue();
  void DestroyNow(Node* node);
  void DestroyComponentNow(Component* c);
  void CompactComponents();

  std::unique_ptr<Node> root_;
  Time time_;
  Random random_;
  Clock clock_;
  RoutineScheduler routines_;
  // Sorted by (update order, wake index); null entries compacted at frame end. Components that
  // wake while a pass walks the list wait in wokenInPass_ and join when the pass ends, so a
  // pass neither skips nor repeats anyone.
  std::vector<Component*> awake_;
  std::vector<Component*> wokenInPass_;
  int passDepth_ = 0;
  friend struct AwakePass;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<Component>> spareStarts_;  // empty; its capacity goes to the next queue
  std::vector<NodeRef> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  struct TimedDestroy {
    NodeRef node;
    double atGameTime;
  };
  std::vector<TimedDestroy> timedDestroy_;
  struct Hook {
    int id;
    std::string name;
    std::shared_ptr<StageHook> fn;  // shared so a stage can run hooks from a snapshot of the list
  };
  std::array<std::vector<Hook>, static_cast<size_t>(Stage::Count)> hooks_;
  int nextHookId_ = 1;
  // Indexed by a number each service type draws once: components look their services up as
  // they wake and go, hundreds of times in a change of room, where hashing a type's name showed.
  template <class T>
  static size_t ServiceSlot() {
    static const size_t slot = NextServiceSlot();
    return slot;
  }
  static size_t NextServiceSlot();
  std::vector<void*> services_;
  // The scene's own services, and the ones in use (its own unless a host handed in others).
  std::unique_ptr<Prefs> ownPrefs_;
  std::unique_ptr<Bindings> ownBindings_;
  std::unique_ptr<Inspection> ownInspection_;
  std::unique_ptr<Localization> ownLocalization_;
  Prefs* prefs_ = nullptr;
  Bindings* bindings_ = nullptr;
  Inspection* inspection_ = nullptr;
  Localization* localization_ = nullptr;
  bool quitRequested_ = false;
  bool tearingDown_ = false;
  size_t nullAwake_ = 0;
};

}  // namespace engine
