#pragma once
// A host drives the frames of the app: headless with a virtual clock, or a window with real time.
#include <filesystem>
#include <string>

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
