/*
 * Runs one SDL window as the app's frame loop, from opening it to taking it down. Opening goes in
 * dependency order: SDL, window, GL context, device, then Input and Renderer installed on the
 * scene. After that BeginFrame drains the event queue into Input and returns the elapsed seconds,
 * the game draws, and EndFrame swaps. Input is looked up through the scene on each use, so
 * handlers must cope with null. Close undoes the opening in reverse and also serves a failed
 * opening, so it accepts any half-built state.
 */
#include "engine/app/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/startup_timeline.h"
#include "engine/input/input.h"
#include "engine/platform/gl_api.h"
#include "engine/platform/platform.h"
#include "engine/render/gl/driver_allocations.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/png.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {
// Starting and quitting use the same mask, because SDL counts references per subsystem and the two
// calls must balance.
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
}  // namespace

WindowHost::WindowHost(WindowConfig config) : config_(std::move(config)) {}

WindowHost::~WindowHost() { Close(); }

// The callbacks hold the app by reference and stay set after Close, so the app must outlive any
// use of them.
bool WindowHost::Open(App& app, std::string* error) {
  onQuit = [&app] { app.Quit(); };
  onBackground = [&app](bool b) { app.SetBackground(b); };
  return OpenForScene(app.scene(), error);
}

bool WindowHost::OpenForScene(Scene& scene, std::string* error) {
  auto fail = [&](const std::string& what) {
    // SDL's message is read before Close, whose own SDL calls could replace it.
    if (error) *error = what + ": " + SDL_GetError();
    Close();
    return false;
  };
  DriverAllocationScope unchecked;
  // Touches and the mouse stay apart: the game sees fingers as touches only.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(kSubsystems) != 0) return fail("cannot start SDL video");
  // Set only after a successful start, so Close quits the subsystems only if this host holds them.
  sdlStarted_ = true;
  StartupTimeline::Mark("sdlStarted");
  gamepads_.Start(nullptr);
  // OpenGL 3.3 core on the desktop, OpenGL ES 3.0 (WebGL 2) in the browser.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      platform::kGlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  // Tens are the major version and units the minor: 33 splits into 3 and 3, 30 into 3 and 0. SDL
  // reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, platform::kGlMinimumVersion / 10);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, platform::kGlMinimumVersion % 10);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the 3D view has its own offscreen depth
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config_.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Sizes below 64, zero and negative ones included, are raised to 64.
  window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(config_.width, 64), std::max(config_.height, 64), flags);
  if (!window_) return fail("cannot create a window");
  StartupTimeline::Mark("windowCreated");
  fullscreen_ = config_.fullscreen;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail(platform::kGlEs ? "cannot create a WebGL 2 context" : "cannot create an OpenGL 3.3 core context");
  // An interval of -1 asks for adaptive sync, where a late frame is swapped at once instead of
  // waiting for the next refresh. Drivers without it return an error, and plain vsync is used.
  if (config_.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!config_.vsync) SDL_GL_SetSwapInterval(0);
  StartupTimeline::Mark("contextCreated");
  std::string deviceError;
  // Needs a current context, which SDL_GL_CreateContext has just provided. The reason for a
  // failure comes from the device, not from SDL, so this path does not go through fail.
  device_ = GlDevice::Create(&deviceError);
  if (!device_) {
    if (error) *error = deviceError;
    Close();
    return false;
  }
  device_->SetDrawWhatIsReady(config_.drawWhatIsReady);
  Log::Info("GL: " + device_->description());
  StartupTimeline::Mark("deviceReady");

  // Nothing below returns an error, so a failed opening leaves no service of this host on the
  // scene.
  scene_ = &scene;
  Input& in = Input::Install(scene);
  // The config can switch emulation on but not off: a value already set on Input stays.
  in.touchEmulation = in.touchEmulation || config_.touchEmulation;
  Renderer& r = Renderer::Install(scene, device_.get());
  renderer_ = Ref<Renderer>(&r);
  const Vec2 size = drawableSize();
  in.SetScreenSize(size);
  r.SetViewportSize(size);
  // Starts the clock here, so the first frame's time leaves out the opening itself.
  lastCounter_ = SDL_GetPerformanceCounter();
  return true;
}

Input* WindowHost::input() const {
  // Through the renderer's handle: both live on the scene, which may already be gone.
  return renderer_ && scene_ ? Input::Of(*scene_) : nullptr;
}

// In pixels, which on a high-density display outnumber the window's points; zero without a window.
Vec2 WindowHost::drawableSize() const {
  if (!window_) return Vec2(0.f);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return Vec2(static_cast<float>(w), static_cast<float>(h));
}

bool WindowHost::canFullscreen() const {
  if (platform::kBrowser) return window_ && platform::PageFullscreenState().supported;
  return window_ != nullptr;
}

// True only in a browser whose page has no fullscreen switch, the case where canFullscreen says no
// although a window is open.
bool WindowHost::fullscreenFromHomeScreen() const {
  return platform::kBrowser && window_ && !platform::PageFullscreenState().supported;
}

void WindowHost::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  if (platform::kBrowser) {
    // SDL would put the canvas alone into full screen at its own size; the page switches
    // itself. Until the browser reports back, the request's state stands (a refusal reports
    // the old one, and whatever shows the state follows it back).
    if (platform::RequestPageFullscreen(on)) fullscreen_ = on;
    return;
  }
  // The state changes only if SDL reports success, so a refused switch can be asked for again.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void WindowHost::SetBackground(bool background) {
  // Minimizing can send both a focus loss and a minimize event; the second stops here, so the hook
  // runs once per change.
  if (background == background_) return;
  background_ = background;
  if (background)
    if (Input* in = input()) in->ReleaseAll();
  if (onBackground) onBackground(background);
}

// Maps SDL's finger id to a small one that holds until the finger lifts. Without allocate an
// unknown finger gives -1, which drops moves and lifts whose start was not seen.
int WindowHost::FingerId(int64_t sdlFinger, bool allocate) {
  auto it = fingers_.find(sdlFinger);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // The smallest free id, as phones number fingers; the emulated mouse finger keeps 0.
  Input* in = input();
  int id = in && in->touchEmulation ? Input::kEmulatedFinger + 1 : 0;
  // The map is ordered by SDL's ids, not ours, so one pass is not enough. With values 1 then 0 and
  // a start at 0, the first pass raises id to 1, the second to 2, and the third finds no clash and
  // ends.
  for (bool taken = true; taken;) {
    taken = false;
    for (auto& [k, v] : fingers_)
      if (v == id) {
        taken = true;
        ++id;
      }
  }
  fingers_[sdlFinger] = id;
  return id;
}

void WindowHost::Handle(const SDL_Event& e) {
  Input* in = input();
  int winW = 1, winH = 1;
  SDL_GetWindowSize(window_, &winW, &winH);
  const Vec2 drawable = drawableSize();
  // Mouse events come in window units and Input wants pixels: a window 1280 wide with a drawable
  // of 2560 gives a factor of 2. The lower bound of 1 avoids dividing by zero.
  const Vec2 toPixels(drawable.x / std::max(winW, 1), drawable.y / std::max(winH, 1));
  switch (e.type) {
    case SDL_QUIT:
      if (onQuit) onQuit();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      SetBackground(true);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      SetBackground(false);
      break;
    case SDL_WINDOWEVENT:
      // Scripted runs leave here; the two app background events above still count for them.
      if (!config_.pauseOnFocusLoss) break;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) SetBackground(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED) SetBackground(false);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Input gets one press per key held, and holding F11 does not flip fullscreen again and
      // again.
      if (e.key.repeat) break;
      const SDL_Keycode k = e.key.keysym.sym;
      const bool toggle = k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT));
      if (toggle) {
        // A browser's own F11 is its own full screen; the page does not see it as a gesture.
        if (e.type == SDL_KEYDOWN && !platform::kBrowser) SetFullscreen(!fullscreen_);
        break;
      }
      const char* name = SDL_GetKeyName(k);
      if (!in || !name || !*name) break;
      if (e.type == SDL_KEYDOWN) in->KeyDown(name);
      else in->KeyUp(name);
      break;
    }
    case SDL_MOUSEMOTION:
      // Mouse events that SDL makes out of touches are dropped, since the same finger also arrives
      // as a finger event.
      if (!in || e.motion.which == SDL_TOUCH_MOUSEID) break;
      in->MouseMove(Vec2(e.motion.x, e.motion.y) * toPixels);
      in->MouseLook(Vec2(e.motion.xrel, e.motion.yrel) * toPixels);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!in || e.button.which == SDL_TOUCH_MOUSEID) break;
      // SDL counts left, middle, right; Input is given 0 for left, 1 for right and 2 for middle.
      // Other buttons are ignored.
      const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (b < 0) break;
      // The pointer moves first, so the button acts where it was pressed.
      in->MouseMove(Vec2(e.button.x, e.button.y) * toPixels);
      in->MouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (!in) break;
      // Finger positions run from 0 to 1 across the window: 0.5 on a drawable 1920 wide is pixel
      // 960.
      const Vec2 p(e.tfinger.x * drawable.x, e.tfinger.y * drawable.y);
      const int id = FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) break;
      if (e.type == SDL_FINGERDOWN) in->TouchBegin(id, p);
      else if (e.type == SDL_FINGERMOTION) in->TouchMove(id, p);
      else {
        // The last position goes in before the end, and erasing the entry then frees the id for
        // the next finger.
        in->TouchMove(id, p);
        in->TouchEnd(id);
        fingers_.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      gamepads_.Handle(e, in);
      break;
    default:
      break;
  }
}

void WindowHost::TapKey(const std::string& name) {
  Input* in = input();
  if (!in) return;
  in->KeyDown(name);
  tappedKeys_.push_back(name);
}

double WindowHost::BeginFrame() {
  if (!window_) return 1.0 / 60;
  // A tapped key is down for one whole frame, then let go.
  if (Input* in = input())
    for (const std::string& k : releasingKeys_) in->KeyUp(k);
  // A key tapped before frame N moves to this list at the start of N and gets its KeyUp at the
  // start of N+1. The releases above must come before the move, or the key would go up in the
  // frame it should be held. The clear is needed because a moved-from vector has no guaranteed
  // content.
  releasingKeys_ = std::move(tappedKeys_);
  tappedKeys_.clear();
  SDL_Event e;
  while (true) {
    DriverAllocationScope unchecked;
    if (!SDL_PollEvent(&e)) break;
    Handle(e);
  }
  // The count is compared, not the state, so a refusal that repeats the old state still overrides
  // what SetFullscreen assumed.
  if (const platform::PageFullscreen& page = platform::PageFullscreenState(); page.changes != pageFullscreenChanges_) {
    pageFullscreenChanges_ = page.changes;
    fullscreen_ = page.on;
  }
  // Read after the events, so a resize reaches Input and the viewport in the same frame.
  const Vec2 size = drawableSize();
  if (Input* in = input()) {
    in->SetScreenSize(size);
    if (in->pointerCaptured() != captured_) {
      captured_ = in->pointerCaptured();
      SDL_SetRelativeMouseMode(captured_ ? SDL_TRUE : SDL_FALSE);
    }
  }
  if (Renderer* r = renderer_.get()) r->SetViewportSize(size);
  const uint64_t now = SDL_GetPerformanceCounter();
  const double dt = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  return std::max(dt, 0.0);
}

void WindowHost::EndFrame() {
  DriverAllocationScope unchecked;
  if (!window_) return;
  // Worked out before the mark below is set, so only the swap of the first drawn frame is timed.
  const bool first = device_ && device_->frameCount() == 1 && !StartupTimeline::Marked("firstFrameShown");
  {
    std::optional<StartupTimeline::Span> span;
    if (first) span.emplace("firstSwap");
    SDL_GL_SwapWindow(window_);
  }
  // The start's milestones, as the player sees them.
  if (!device_ || device_->frameCount() == 0) return;
  StartupTimeline::Mark("firstFrameShown");
  if (device_->lastFrameDrewScene()) StartupTimeline::Mark("backdropShown");
  if (device_->lastFrameComplete()) StartupTimeline::Mark("fullPictureShown");
}

bool WindowHost::Screenshot(const std::filesystem::path& file, std::string* error) {
  if (!device_) {
    if (error) *error = "no window: screenshots need a window run";
    return false;
  }
  Bitmap img;
  if (!device_->ReadFrame(img)) {
    if (error) *error = "no frame has been drawn yet";
    return false;
  }
  return WritePng(file, img, error);
}

// Can be called repeatedly, as each handle is cleared once released. The order matters: the
// renderer drops the device before it is destroyed, the device goes while its context lives, the
// context before the window, and SDL last.
void WindowHost::Close() {
  DriverAllocationScope unchecked;
  if (Renderer* r = renderer_.get())
    if (r->device() == device_.get()) r->SetDevice(nullptr);
  renderer_ = nullptr;
  scene_ = nullptr;
  // GL deletions act on the current context, so ours must be current while the device frees its
  // objects.
  if (context_ && window_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  device_.reset();
  gamepads_.Close();
  if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
  captured_ = false;
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(kSubsystems);
  sdlStarted_ = false;
}

// Only builds the host from the options; the window appears when Open is called.
std::unique_ptr<Host> MakeWindowHost(App& app) {
  const AppOptions& o = app.options();
  WindowConfig c;
  // Both sizes must be given: a width of 1920 with no height keeps the default 1280 by 720.
  if (o.width > 0 && o.height > 0) {
    c.width = o.width;
    c.height = o.height;
  }
  // If both are asked for, windowed wins.
  c.fullscreen = o.fullscreen && !o.windowed;
  c.touchEmulation = o.touchEmulation;
  c.pauseOnFocusLoss = o.scriptPath.empty();
  // A run that ends in a screenshot must not wait on the display's refresh.
  c.vsync = o.screenshotPath.empty();
  // A player sees the menu as soon as what it needs is built; scripts and screenshots see
  // every frame whole, so what they record does not depend on the driver's speed.
  c.drawWhatIsReady = o.scriptPath.empty() && o.screenshotPath.empty();
  return std::make_unique<WindowHost>(c);
}

}  // namespace engine
