#pragma once
// What differs between the platforms the game runs on (the desktop, the browser), behind one
// face. Everything above engine/app and engine/platform is the same code on both.
#include <functional>

namespace engine::platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kBrowser = true;
#else
inline constexpr bool kBrowser = false;
#endif

// The game is left by the browser or the system (a page, a phone app), never from inside it:
// no Quit button is offered.
#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
inline constexpr bool kQuitsFromOutside = true;
#else
inline constexpr bool kQuitsFromOutside = false;
#endif

// Worker threads exist. Without them (a browser page that is not cross-origin isolated, or a
// build without them) thread work runs on the main thread in slices.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// Where the browser keeps the synthesized sounds between visits: a folder the page stores in
// IndexedDB (tools/web/sound_cache.js). The desktop uses the user's cache folder instead.
inline constexpr const char* kBrowserSoundCache = "/quarnel-cache/sounds";
// The rooms' prepared walkable data, kept by the page the same way.
inline constexpr const char* kBrowserNavCache = "/quarnel-cache/nav";
// The procedural textures with their mipmap levels, likewise.
inline constexpr const char* kBrowserTextureCache = "/quarnel-cache/textures";

// Calls `frame` once per display frame until it returns false. The desktop loops here and
// returns; the browser calls it from its animation frame and this never returns (the page
// goes on running after main).
void RunMainLoop(std::function<bool()> frame);

// Progress of the start-up work before the first frame, 0 to 1 (the page's progress bar).
void ShowStartProgress(float fraction);

// Files under the profile folder changed: the browser copies its file system into the page's
// persistent storage; the desktop's files are already on disk.
void PersistFiles();

// Files under the cache folders changed after the start (a level's rooms prepared): the
// browser stores its cache folder again; the desktop's files are already on disk.
void StoreCache();

// The browser page's full screen. The page reports whether the browser has it at all and
// whether it is on, after the browser's own changes too (Escape, the back gesture); `changes`
// counts the reports. Browsers switch a page only inside a gesture's own event, so a request
// from a frame is made only while the page still holds a gesture: false when none was made.
// The desktop's window switches itself and never uses these.
struct PageFullscreen {
  bool supported = false;
  bool on = false;
  int changes = 0;
};
PageFullscreen& PageFullscreenState();
bool RequestPageFullscreen(bool on);

// The page's vibration interface, where the browser has one (phones' browsers mostly do):
// one buzz of `milliseconds`. The desktop has none; its pads rumble through SDL instead.
void Vibrate(int milliseconds);
// A screen the player touches (a phone, a tablet's browser): what the defaults that suit
// fingers go by.
bool TouchScreen();

// Asks the page's current WebGL context for an extension (WebGL lists extensions it has but
// turns each on only when asked): true when it is on. The desktop's GL has no such step: false.
bool EnableWebGlExtension(const char* name);

}  // namespace engine::platform
