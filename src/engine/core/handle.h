#pragma once
// Generation-checked handles for things that can die while someone still refers to them.
// A Ref reads as empty once its target is destroyed, so a routine can hold one across a wait.
#include <cstdint>
#include <vector>

#include "engine/core/assert.h"

namespace engine {

class Handled;

namespace detail {
struct HandleSlot {
  Handled* target = nullptr;
  uint32_t generation = 1;
};
// All live handled objects of the process, indexed by slot. Main thread only.
std::vector<HandleSlot>& HandleSlots();
}  // namespace detail

// Base of everything a Ref can point at. Copies get a fresh identity.
class Handled {
 public:
  Handled();
  Handled(const Handled&);
  Handled& operator=(const Handled&) { return *this; }
  virtual ~Handled();

  uint32_t handleIndex() const { return index_; }
  uint32_t handleGeneration() const { return detail::HandleSlots()[index_].generation; }

 private:
  uint32_t index_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* target) {
    if (target) {
      index_ = target->handleIndex();
      generation_ = target->handleGeneration();
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<const T*>(other.get())) {}

  T* get() const {
    if (generation_ == 0) return nullptr;
    QUARNEL_ASSERT(index_ < detail::HandleSlots().size(), "a handle points past the slot table");
    const auto& slot = detail::HandleSlots()[index_];
    if (slot.generation != generation_) return nullptr;
    return static_cast<T*>(slot.target);
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0 = never pointed at anything
};

}  // namespace engine
