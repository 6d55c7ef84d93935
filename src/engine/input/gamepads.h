#pragma once
// Game controllers through SDL's game controller API, fed into the Input service.
//
// Both hosts own one: the window host hands it the controller events of its SDL event loop; the
// headless host has no event loop, so Pump() takes just the controller events from SDL's queue.
// A virtual controller (SDL's virtual joystick with the standard controller layout) lets scripts
// and tests press buttons and move sticks through exactly the path a real pad takes: SDL turns
// the virtual device's state into controller events, and Handle() turns those into Input.
#include <map>
#include <string>

union SDL_Event;

namespace engine {

class Input;

class Gamepads {
 public:
  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  ~Gamepads();

  // Starts SDL's controller subsystem (no display needed). False with the reason when it cannot.
  bool Start(std::string* error);
  // One controller event from an SDL event loop; other events are ignored. Input may be null.
  void Handle(const SDL_Event& e, Input* input);
  // Without an event loop of its own (headless): let SDL update its devices and take only the
  // controller events from its queue.
  void Pump(Input* input);
  int connected() const { return static_cast<int>(controllers_.size()); }
  // Every connected pad that can rumble does, at `strength` 0..1 for `seconds`.
  void Rumble(float strength, float seconds);

  // ---- the virtual controller
  // Names as SDL's game controller API: buttons "a", "b", "x", "y", "back", "start", "leftshoulder",
  // "dpup", ...; axes "leftx", "lefty", "rightx", "righty" (-1..1), "lefttrigger",
  // "righttrigger" (0..1). Attaches the virtual controller on first use. False with the reason
  // for an unknown name or when SDL refuses.
  bool SetVirtualButton(const std::string& name, bool down, std::string* error);
  bool SetVirtualAxis(const std::string& name, float value, std::string* error);
  static bool IsButtonName(const std::string& name);
  static bool IsAxisName(const std::string& name);

  void Close();

 private:
  bool AttachVirtual(std::string* error);
  void Open(int deviceIndex);  // a controller SDL reports, once
  void ReleaseAllOf(Input* input);

  bool started_ = false;
  std::map<int, void*> controllers_;  // SDL joystick instance id -> SDL_GameController
  void* virtualJoystick_ = nullptr;   // SDL_Joystick of the virtual device, held open to set its state
  int virtualIndex_ = -1;
};

}  // namespace engine
