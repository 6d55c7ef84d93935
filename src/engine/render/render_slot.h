#pragma once
// Where a component sits in the renderer's lists. Copies (template clones) start unregistered.
#include <cstddef>

namespace engine {

class Renderer;

struct RenderSlot {
  Renderer* renderer = nullptr;
  size_t index = 0;
  RenderSlot() = default;
  RenderSlot(const RenderSlot&) {}
  RenderSlot& operator=(const RenderSlot&) { return *this; }
};

}  // namespace engine
