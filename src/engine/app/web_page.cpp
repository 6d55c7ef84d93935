// What the browser page tells the running game. The page calls these from its own event
// handlers, because while a tab is hidden no animation frame comes to pump SDL's events, and
// when a page closes there is no frame after it at all.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "engine/app/app.h"
#include "engine/app/script_runner.h"
#include "engine/app/window_host.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/platform/platform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace {

void SetBackground(bool background) {
  engine::App* app = engine::App::current();
  if (!app) return;
  if (auto* window = dynamic_cast<engine::WindowHost*>(&app->host())) window->SetBackground(background);
  else app->SetBackground(background);
}

}  // namespace

extern "C" {

// The tab was hidden (1) or shown again (0): the game pauses and the profile is written.
EMSCRIPTEN_KEEPALIVE void quarnel_page_visibility(int hidden) { SetBackground(hidden != 0); }

// The page is going away: everything unsaved is written now.
EMSCRIPTEN_KEEPALIVE void quarnel_page_closing() {
  engine::App* app = engine::App::current();
  if (app) app->SetBackground(true);
}

// The page's safe area (a notch, rounded corners, a home bar) in drawing-buffer pixels kept
// clear at the left, top, right and bottom: the play controls stay inside it.
EMSCRIPTEN_KEEPALIVE void quarnel_safe_area(float left, float top, float right, float bottom) {
  engine::App* app = engine::App::current();
  if (!app) return;
  if (auto* ui = engine::UiSystem::Of(app->scene())) ui->SetSafeAreaInsets({left, top, right, bottom});
}

// The page's device pixels per CSS pixel (devicePixelRatio), read with the safe area: menus
// and play controls keep a finger's size on small phones.
EMSCRIPTEN_KEEPALIVE void quarnel_pixel_ratio(float ratio) {
  engine::App* app = engine::App::current();
  if (!app) return;
  if (auto* ui = engine::UiSystem::Of(app->scene())) ui->SetPixelRatio(ratio);
}

// How the page's store of the profile went: 1 stored, 0 failed (a full store, say), with the
// browser's words; `full` when the store ran out of room. A failure shows the save notice and
// is never taken for a success; the page tries again.
EMSCRIPTEN_KEEPALIVE void quarnel_store_result(int stored, int full, const char* why) {
  engine::App* app = engine::App::current();
  if (!app) return;
  app->prefs().NoteStoreResult(stored != 0, full ? engine::Prefs::SaveFailure::DiskFull : engine::Prefs::SaveFailure::Other,
                               why ? why : "");
}

// Whether the browser has a full-screen switch for the page, and whether the page is in full
// screen now: at start and after every change, the browser's own ones included.
EMSCRIPTEN_KEEPALIVE void quarnel_fullscreen_state(int supported, int on) {
  engine::platform::PageFullscreen& s = engine::platform::PageFullscreenState();
  s.supported = supported != 0;
  s.on = on != 0;
  ++s.changes;
}

// 1 when a gesture ending at this point (drawing-buffer pixels) lands on a usable control of
// that kind (0 full screen, 1 mouse capture; see Host::GestureControl), as the last frame laid
// the UI out: the page then acts in the gesture's own event, which a browser allows and a later
// frame's request it does not.
EMSCRIPTEN_KEEPALIVE int quarnel_control_at(int kind, float x, float y) {
  engine::App* app = engine::App::current();
  if (!app || kind < 0 || kind > 1) return 0;
  engine::UiSystem* ui = engine::UiSystem::Of(app->scene());
  if (!ui) return 0;
  const engine::UiHit hit = ui->HitTest({x, y});
  if (!hit.control || !hit.usable) return 0;
  for (const std::string& path : app->host().gestureControls(static_cast<engine::Host::GestureControl>(kind))) {
    const engine::Node* control = app->scene().Find(path);
    for (const engine::Node* n = &hit.control->node(); control && n; n = n->parent())
      if (n == control) return 1;
  }
  return 0;
}

// A key the browser took for itself, pressed for the game as it was meant: the Escape that
// released the mouse (only while the game still held it, so the game's own release is no key),
// and the back gesture, which the page turns into the game's back key instead of leaving.
EMSCRIPTEN_KEEPALIVE void quarnel_pointer_lock_lost() {
  engine::App* app = engine::App::current();
  auto* window = app ? dynamic_cast<engine::WindowHost*>(&app->host()) : nullptr;
  if (window && window->pointerCaptured()) window->TapKey("Escape");
}

EMSCRIPTEN_KEEPALIVE void quarnel_back() {
  engine::App* app = engine::App::current();
  if (auto* window = app ? dynamic_cast<engine::WindowHost*>(&app->host()) : nullptr) window->TapKey("Escape");
}

// Reads a path as scripts do (Manager.field, node:PATH.PROPERTY, time.*) and returns it as JSON
// text, or {"error": ...}: how a test driving the page from outside sees the game's state.
EMSCRIPTEN_KEEPALIVE const char* quarnel_read(const char* path) {
  static std::string result;
  engine::App* app = engine::App::current();
  if (!app || !path) return "{\"error\":\"the game is not running\"}";
  engine::ScriptRunner reader(*app, std::cout, std::cerr);
  std::string error;
  auto value = reader.ReadPath(path, error);
  result = value ? value->dump() : nlohmann::json{{"error", error}}.dump();
  return result.c_str();
}

// Runs one line of the automation scripts that acts at once (set, call, prefs, get, expect, spawn) and
// returns {"status": N, "output": TEXT}: how a test driving the page puts the game in a known
// state, as the desktop runs do with --script. Commands that run frames (frames, until, walk...)
// are refused: here the browser's animation frames drive the game, never a call from outside.
EMSCRIPTEN_KEEPALIVE const char* quarnel_run(const char* line) {
  static std::string result;
  static const std::set<std::string> kAtOnce = {"set", "call", "prefs", "get", "expect", "spawn"};
  engine::App* app = engine::App::current();
  if (!app || !line) return "{\"status\":2,\"output\":\"the game is not running\"}";
  std::istringstream words(line);
  std::string command;
  words >> command;
  nlohmann::json j;
  if (!kAtOnce.count(command)) {
    j = {{"status", 2}, {"output", "\"" + command + "\" cannot be run from the page"}};
  } else {
    std::ostringstream out;
    engine::ScriptRunner runner(*app, out, out);
    const int status = runner.RunText(line, "page");
    j = {{"status", status}, {"output", out.str()}};
  }
  result = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return result.c_str();
}

}  // extern "C"
#endif
