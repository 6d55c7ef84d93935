/*
 * Connects a component to the scene its node belongs to: time, random numbers, routines and
 * activation changes are all reached through node_. The scene(), time() and random() accessors
 * dereference it unchecked, so they need a node in a scene, while the enabling and routine methods
 * test for that first.
 */
#include "engine/core/component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

// Only the enabled flag carries over. The copy gets its own handle slot and starts without a node,
// wake state or routines.
Component::Component(const Component& other) : Handled(other), enabled_(other.enabled_) {}

Component::~Component() {
  if (routineCount_ > 0 && inScene()) node_->scene()->routines().StopAll(this);
}

Scene& Component::scene() const { return *node_->scene(); }

const Time& Component::time() const { return node_->scene()->time(); }

Random& Component::random() const { return node_->scene()->random(); }

std::string Component::TypeName() const {
  int status = 0;
  const char* mangled = typeid(*this).name();
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // __cxa_demangle allocates its result with malloc, so it is released here; freeing null is
  // harmless.
  std::free(demangled);
  if (auto p = name.rfind("::"); p != std::string::npos) name = name.substr(p + 2);
  return name;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Stored before the scene is told, and also when the node is inactive or outside a scene, where
  // nothing is notified.
  enabled_ = enabled;
  if (!inScene() || !node_->activeInHierarchy()) return;
  if (enabled)
    scene().ComponentActivated(this);
  else
    scene().ComponentDeactivated(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!inScene() || !node_->activeInHierarchy() || pendingDestroy_) {
    Log::Warning("Routine of " + TypeName() + " not started: its node " + (node_ ? node_->name() : "?") +
                 " is inactive or outside the scene");
    return {};
  }
  return scene().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  // A handle that is empty or belongs to another component's routine is ignored.
  if (auto* s = handle.state().get(); s && s->ownerRaw == this && inScene()) scene().routines().Stop(s);
}

void Component::StopAllRoutines() {
  if (inScene()) scene().routines().StopAll(this);
}

}  // namespace engine
