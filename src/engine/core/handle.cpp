#include "engine/core/handle.h"

namespace engine {
namespace detail {

std::vector<HandleSlot>& HandleSlots() {
  static std::vector<HandleSlot> slots(1);  // slot 0 stays unused
  return slots;
}

static std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> free;
  return free;
}

static uint32_t Acquire(Handled* target) {
  auto& slots = HandleSlots();
  auto& free = FreeSlots();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[index].target = target;
  return index;
}

}  // namespace detail

Handled::Handled() : index_(detail::Acquire(this)) {}
Handled::Handled(const Handled&) : index_(detail::Acquire(this)) {}

Handled::~Handled() {
  auto& slot = detail::HandleSlots()[index_];
  slot.target = nullptr;
  // Generation 0 means "never set" in a Ref, so skip it on wrap-around.
  if (++slot.generation == 0) slot.generation = 1;
  detail::FreeSlots().push_back(index_);
}

}  // namespace engine
