#pragma once
// The window host: an SDL2 window with an OpenGL 3.3 core context, real frame time, devices fed
// into the Input service and the GL device given to the Renderer.
//
// Each BeginFrame pumps SDL's events: keys by SDL key name, mouse, fingers (touches, in drawable
// pixels, ids reused from 0 up), game controllers; F11 and Alt+Enter toggle fullscreen; closing
// the window quits; losing focus, minimizing or going to the background pauses (the app-pause
// hook) and lets go of every held key. EndFrame presents.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/host.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class Scene;
class Input;
class Renderer;
class GlDevice;

struct WindowConfig {
  std::string title = "Quarnel";
  int width = 1280, height = 720;  // window size in screen points
  bool fullscreen = false;         // desktop-sized fullscreen
  bool hidden = false;             // no visible window (tests render offscreen under Xvfb)
  bool vsync = true;
  bool touchEmulation = false;     // the mouse acts as a finger
  bool pauseOnFocusLoss = true;    // off for scripted runs, which must not depend on the desktop
  bool drawWhatIsReady = false;    // first frames go on without programs still building (a player's start)
};

class WindowHost : public Host {
 public:
  explicit WindowHost(WindowConfig config = {});
  ~WindowHost() override;

  bool Open(App& app, std::string* error) override;
  // Opens the window for a scene without an App (tests, tools): installs Input and the Renderer.
  bool OpenForScene(Scene& scene, std::string* error);
  double BeginFrame() override;
  void EndFrame() override;
  bool hasWindow() const override { return window_ != nullptr; }
  bool Screenshot(const std::filesystem::path& file, std::string* error) override;
  Gamepads& gamepads() override { return gamepads_; }
  // Call before the scene goes (the App does): the renderer lets go of the GL device first.
  void Close() override;

  // In the browser: the whole page, as far as the browser has the switch (see platform.h).
  bool canFullscreen() const override;
  void SetFullscreen(bool on) override;
  bool fullscreen() const override { return fullscreen_; }
  bool fullscreenFromHomeScreen() const override;
  Vec2 drawableSize() const;
  GlDevice* device() const { return device_.get(); }
  const WindowConfig& config() const { return config_; }

  // The app goes to the background (true) or comes back: keys are let go, onBackground runs.
  // Window events call it; so does the browser page when its tab is hidden.
  void SetBackground(bool background);
  // Whether the game holds the mouse for looking (as of the last frame).
  bool pointerCaptured() const { return captured_; }
  // The key pressed now and let go a frame later, as a key the browser kept for itself.
  void TapKey(const std::string& name);

  // App notifications; Open(App&) points them at App::Quit and App::SetBackground.
  std::function<void()> onQuit;
  std::function<void(bool background)> onBackground;

 private:
  void Handle(const SDL_Event& e);
  int FingerId(int64_t sdlFinger, bool allocate);
  Input* input() const;

  WindowConfig config_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlDevice> device_;
  Scene* scene_ = nullptr;
  Ref<Renderer> renderer_;
  Gamepads gamepads_;
  std::map<int64_t, int> fingers_;        // SDL finger id -> our finger id
  std::vector<std::string> tappedKeys_, releasingKeys_;
  uint64_t lastCounter_ = 0;
  bool fullscreen_ = false;
  int pageFullscreenChanges_ = 0;  // the page's reports taken over
  bool background_ = false;
  bool captured_ = false;
  bool sdlStarted_ = false;
};

// The factory main() hands to App::SetWindowHostFactory: reads the window options of the app.
std::unique_ptr<Host> MakeWindowHost(App& app);

}  // namespace engine
