/*
 * Connects the engine to the browser when built with Emscripten. RunMainLoop stores the game's
 * frame function and lets the browser call it until it returns false. Most of the other functions
 * forward one request to the page and test for its hook at call time, so a page without that hook
 * sees no effect.
 */
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <utility>

#include "engine/platform/platform.h"

namespace engine::platform {

namespace {
std::function<bool()>& Frame() {
  static std::function<bool()> frame;
  return frame;
}

void OnAnimationFrame() {
  if (!Frame()()) {
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
  }
}
}  // namespace

void RunMainLoop(std::function<bool()> frame) {
  // Stored first because the loop call below does not return: simulating an infinite loop leaves
  // this function by a JavaScript exception.
  Frame() = std::move(frame);
  // 0 frames per second: driven by requestAnimationFrame. Simulating an infinite loop keeps
  // main's stack (and the App on it) alive while the page runs.
  emscripten_set_main_loop(OnAnimationFrame, 0, 1);
}

void ShowStartProgress(float fraction) {
  EM_ASM({ if (Module.setStartProgress) Module.setStartProgress($0); }, fraction);
}

void PersistFiles() {
  EM_ASM({ if (Module.persistFiles) Module.persistFiles(); });
}

void StoreCache() {
  EM_ASM({ if (Module.storeSoundCache) Module.storeSoundCache(); });
}

PageFullscreen& PageFullscreenState() {
  static PageFullscreen state;
  return state;
}

bool RequestPageFullscreen(bool on) {
  return EM_ASM_INT({ return window.quarnelFullscreen && window.quarnelFullscreen.request(!!$0) ? 1 : 0; }, on ? 1 : 0) != 0;
}

void Vibrate(int milliseconds) {
  EM_ASM({ if (navigator.vibrate) navigator.vibrate($0); }, milliseconds);
}

bool EnableWebGlExtension(const char* name) {
  // A zero handle means no context is current, and the result is then false.
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_get_current_context();
  return context && emscripten_webgl_enable_extension(context, name);
}

bool TouchScreen() {
  return EM_ASM_INT({ return (navigator.maxTouchPoints || 0) > 0 || ('ontouchstart' in window) ? 1 : 0; }) != 0;
}

}  // namespace engine::platform
#endif
