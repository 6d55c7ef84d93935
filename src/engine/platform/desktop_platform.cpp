/*
 * Without Emscripten, the main loop simply blocks, and the page services are stubs that do nothing
 * or report false.
 */
#ifndef __EMSCRIPTEN__
#include "engine/platform/platform.h"

namespace engine::platform {

void RunMainLoop(std::function<bool()> frame) {
  // The condition does the work, so a frame returning false at once still ran once.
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

void Vibrate(int) {}

bool EnableWebGlExtension(const char*) { return false; }

#ifdef __ANDROID__
bool TouchScreen() { return true; }
#else
bool TouchScreen() { return false; }
#endif

}  // namespace engine::platform
#endif
