#ifndef __EMSCRIPTEN__
#include "engine/platform/platform.h"

namespace engine::platform {

void RunMainLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}

void ShowStartProgress(float) {}

void PersistFiles() {}
void StoreCache() {}

PageFullscreen& PageFullscreenState() {
  static PageFullscreen none;
  return none;
}

bool RequestPageFullscreen(bool) { return false; }

}  // namespace engine::platform
#endif
