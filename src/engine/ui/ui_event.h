#pragma once
// What a control does when used: named bindings authored in content, and C++ listeners added
// by game code at run time.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Component;

// One authored call: {"call": "UIManager.OpenUI", "args": ["GUI/LevelMenu"]}.
struct UiBindingCall {
  std::string call;
  std::vector<nlohmann::json> args;
};

// Calls each binding through the scene's Bindings registry; a failure is logged with the
// control's node path and the other calls still run.
void InvokeBindings(Component& owner, const char* eventName, const std::vector<UiBindingCall>& calls);

// Listeners added in code. A control cloned from a template starts with none: runtime
// listeners belong to the object that added them, not to the template.
template <class... A>
class UiEvent {
 public:
  UiEvent() = default;
  UiEvent(const UiEvent&) {}
  UiEvent& operator=(const UiEvent&) { return *this; }

  int Add(std::function<void(A...)> fn) {
    listeners_.push_back({nextId_, std::move(fn)});
    return nextId_++;
  }
  void Remove(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void Clear() { listeners_.clear(); }
  size_t size() const { return listeners_.size(); }
  // On a copy, so a listener may add or remove listeners.
  void Invoke(A... args) const {
    auto snapshot = listeners_;
    for (auto& e : snapshot) e.fn(args...);
  }

 private:
  struct Entry {
    int id;
    std::function<void(A...)> fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
