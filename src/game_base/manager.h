#pragma once
// What every game manager keeps the same way. A manager is a component that exists once per
// scene and is reached through its static `instance`: set when it wakes (not at its first
// frame, since other components report to it from their own first frames) and cleared when
// that same component goes, so a second scene alive in a test neither clears nor leaves behind
// the first one's. Scripts and the debug overlay find its fields under its name in the scene's
// inspection (when it is Inspectable) and its operations, named "Name.Operation", in the
// scene's bindings; both go with it.
//
//   class EntityManager : public Manager<EntityManager>, public engine::Inspectable {
//    public:
//     static constexpr const char* kName = "EntityManager";
//    private:
//     void AddBindings(engine::Bindings& b) override { b.Add("EntityManager.CheckRooms", ...); }
//     void AfterAwake() override;     // its own waking, after the bookkeeping
//     void BeforeDestroy() override;  // its own teardown, while it is still `instance`
//   };
//
// A manager hears the game events it cares about with Hear<Event>(handler), usually in
// AfterAwake: the handler runs while this manager is `instance`, as a call through `instance`
// would reach it, and not after it went.
#include <type_traits>
#include <vector>

#include "engine/core/bindings.h"
#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/scene.h"
#include "game_base/game_events.h"

namespace quarnel {

template <class Derived>
class Manager : public engine::Behaviour<Derived> {
 public:
  static inline Derived* instance = nullptr;

  void Awake() final {
    Derived* self = static_cast<Derived*>(this);
    instance = self;
    engine::Scene& s = this->scene();
    if constexpr (std::is_base_of_v<engine::Inspectable, Derived>) s.inspection().Register(Derived::kName, self);
    AddBindings(s.bindings());
    AfterAwake();
  }

  void OnDestroy() final {
    Derived* self = static_cast<Derived*>(this);
    BeforeDestroy();
    heard_.list.clear();
    engine::Scene& s = this->scene();
    if constexpr (std::is_base_of_v<engine::Inspectable, Derived>) s.inspection().Unregister(Derived::kName, self);
    s.bindings().RemovePrefix(Derived::kName);
    if (instance == self) instance = nullptr;
  }

 protected:
  template <class E, class Handler>
  void Hear(Handler handler) {
    Derived* self = static_cast<Derived*>(this);
    heard_.list.push_back(game_events::Subscribe<E>([self, handler](const E& e) {
      if (instance == self) handler(e);
    }));
  }

  virtual void AddBindings(engine::Bindings& bindings) {}
  virtual void AfterAwake() {}
  virtual void BeforeDestroy() {}

 private:
  // A copy (a cloned component) hears nothing until it wakes and subscribes for itself.
  struct Heard {
    std::vector<game_events::Subscription> list;
    Heard() = default;
    Heard(const Heard&) {}
    Heard& operator=(const Heard&) { return *this; }
  };
  Heard heard_;
};

}  // namespace quarnel
