/*
 * Runs frames back to back until one returns false; the other hooks do nothing.
 */
#ifndef __EMSCRIPTEN__
#include "engine/platform/platform.h"

namespace engine::platform {

void RunMainLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}

void ShowStartProgress(float) {}

void PersistFiles() {}

}  // namespace engine::platform
#endif
