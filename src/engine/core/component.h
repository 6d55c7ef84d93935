#pragma once
// Components: the behaviour attached to nodes, called by the scene at fixed moments.
//
// Hooks run only while the component is enabled and its node is active in the hierarchy:
//   Awake        once, when the component first exists in an active node of a scene
//   OnEnable     each time it becomes enabled and active (after Awake)
//   Start        once, before its first Update or FixedUpdate
//   FixedUpdate  every physics step;  Update  every frame
//   OnDisable    each time it stops being enabled and active, and before OnDestroy
//   OnDestroy    when destroyed, if it was ever awake
//   OnApplicationPause(bool) / OnApplicationQuit  app notifications, to every awake component
//
// Within one pass (the FixedUpdates of a step, the Updates of a frame, a notification) the
// scene calls components by UpdateOrder, lowest first, and by wake order among equals, so work
// that must see another component's result of the same step says so instead of relying on the
// order components happen to be listed in content.
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/handle.h"
#include "engine/core/node.h"
#include "engine/core/routine.h"

namespace engine {

class Scene;
struct Time;
class Random;

class Component : public Handled {
 public:
  Component() = default;
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  ~Component() override;

  Node& node() const { return *node_; }
  Node* nodePtr() const { return node_; }
  Scene& scene() const;  // only valid for components of nodes in a scene
  bool inScene() const { return node_ && node_->scene(); }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && node_ && node_->activeInHierarchy() && inScene(); }
  bool awakened() const { return awake_; }
  bool started() const { return started_; }

  template <class T>
  T* GetComponent() const { return node_->GetComponent<T>(); }
  template <class T>
  T* GetComponentInParent() const { return node_->GetComponentInParent<T>(); }

  // Templates are cloned component by component; a component that cannot be copied returns null.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // Name for logs and the inspection interface.
  virtual std::string TypeName() const;
  // Place in every pass, lowest first (read once, when the component wakes).
  virtual int UpdateOrder() const { return 0; }
  int updateOrder() const { return updateOrder_; }
  // The per-frame passes that call this component (read once, when it wakes). Most components
  // of a room (colliders, lights, meshes) override neither hook, and calling each one's empty
  // Update every frame was a quarter of a headless frame.
  enum PassHook : unsigned { kUpdatePass = 1, kFixedUpdatePass = 2 };
  virtual unsigned PassHooks() const { return kUpdatePass | kFixedUpdatePass; }

  // ---- routines
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // ---- hooks
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}

 protected:
  const Time& time() const;
  Random& random() const;

 private:
  friend class Node;
  friend class Scene;
  friend class RoutineScheduler;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awake_ = false;
  bool started_ = false;
  bool live_ = false;            // OnEnable delivered, OnDisable not yet
  bool pendingDestroy_ = false;
  bool startQueued_ = false;
  int routineCount_ = 0;
  size_t awakeIndex_ = 0;  // slot in the scene's list of awake components
  int updateOrder_ = 0;    // UpdateOrder() as read at waking
  unsigned passHooks_ = kUpdatePass | kFixedUpdatePass;  // PassHooks() as read at waking
};

// Base for components that can be cloned from templates: copies the fields of Derived.
template <class Derived, class Base = Component>
class Behaviour : public Base {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  // The hooks Derived (or a base between it and Component) overrides. A class derived from
  // Derived in turn may add its own, unseen here, so it is called as any component is.
  unsigned PassHooks() const override {
    if (typeid(*this) != typeid(Derived)) return Base::PassHooks();
    constexpr bool update = !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>;
    constexpr bool fixedUpdate = !std::is_same_v<decltype(&Derived::FixedUpdate), void (Component::*)()>;
    return (update ? Component::kUpdatePass : 0u) | (fixedUpdate ? Component::kFixedUpdatePass : 0u);
  }
};

}  // namespace engine
