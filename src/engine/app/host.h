#pragma once
// A host drives the frames of the app: headless with a virtual clock, or a window with real time.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/gamepads.h"

namespace engine {

class App;

class Host {
 public:
  virtual ~Host() = default;
  // Creates the platform side (window, GL context, devices). False when it cannot.
  virtual bool Open(App& app, std::string* error) = 0;
  // Pumps platform events into the input system and returns the length of the coming frame.
  virtual double BeginFrame() = 0;
  // After the scene's frame: present, pace.
  virtual void EndFrame() {}
  virtual bool hasWindow() const { return false; }
  // Writes a PNG of the last drawn frame. False without a window or on failure.
  virtual bool Screenshot(const std::filesystem::path& file, std::string* error) { return false; }
  virtual void Close() {}
  // The game controllers this host feeds into Input (also the scripts' virtual controller).
  virtual Gamepads& gamepads() = 0;
  // A desktop window can go fullscreen; phones and headless runs cannot.
  virtual bool canFullscreen() const { return false; }
  virtual bool fullscreen() const { return false; }
  virtual void SetFullscreen(bool on) {}
  // A browser without a full-screen switch (as on iPhones): the game gets the whole screen only
  // when started from the home screen, which the options say instead of offering the switch.
  virtual bool fullscreenFromHomeScreen() const { return false; }
  // Controls (node paths) whose gesture a browser must see in its own event, before any frame
  // does: it switches a page to full screen or captures the mouse only there. The page asks
  // whether a finger or a click ended on one of them.
  enum class GestureControl { kFullscreen = 0, kPointerCapture = 1 };
  void SetGestureControls(GestureControl kind, std::vector<std::string> paths) {
    gestureControls_[static_cast<int>(kind)] = std::move(paths);
  }
  const std::vector<std::string>& gestureControls(GestureControl kind) const {
    return gestureControls_[static_cast<int>(kind)];
  }

 private:
  std::vector<std::string> gestureControls_[2];
};

// Fixed frame length, no devices; audio renders to a loopback device at the same pace.
class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(double fps, bool paceToRealTime) : frame_(1.0 / fps), pace_(paceToRealTime) {}
  bool Open(App& app, std::string* error) override;
  double BeginFrame() override;
  void EndFrame() override;
  void Close() override { gamepads_.Close(); }
  // Started on first use only: a headless run without a controller never touches SDL.
  Gamepads& gamepads() override { return gamepads_; }

 private:
  App* app_ = nullptr;
  Gamepads gamepads_;
  double frame_;
  bool pace_;
  double nextDeadline_ = -1;
};

}  // namespace engine
