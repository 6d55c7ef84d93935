/*
 * Opens SDL game controllers and turns their events into named button and axis changes on Input.
 * After Start, events arrive through Handle, either straight from a host's loop or by way of Pump,
 * and controllers_ holds the open handles. The virtual controller's setters attach a device on
 * first use and change its state in SDL; the change reaches Input once SDL's resulting events are
 * handled. Close undoes all of this and leaves the object ready for another Start.
 */
#include "engine/input/gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"

namespace engine {

Gamepads::~Gamepads() { Close(); }

bool Gamepads::Start(std::string* error) {
  // SDL counts subsystem starts, so this flag keeps one start matched by the one quit in Close.
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    if (error) *error = std::string("cannot start SDL's game controllers: ") + SDL_GetError();
    return false;
  }
  started_ = true;
  return true;
}

void Gamepads::Rumble(float strength, float seconds) {
  // Strength 0.5 becomes 32767 of 65535. A request longer than 5 seconds is cut to 5000 ms.
  const auto level = static_cast<Uint16>(std::clamp(strength, 0.f, 1.f) * 0xFFFF);
  const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.f, 5.f) * 1000.f);
  // Heavy motor and light motor alike: pads with one motor still feel it.
  for (auto& [id, c] : controllers_) SDL_GameControllerRumble(static_cast<SDL_GameController*>(c), level, level, ms);
}

void Gamepads::Handle(const SDL_Event& e, Input* in) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device SDL's `which` is a device index, but for a removed one it is the
      // instance id, the key of controllers_.
      Open(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(e.cdevice.which);
      if (it == controllers_.end()) break;
      SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
      controllers_.erase(it);
      // A pad pulled out while a stick was held must not keep walking the player.
      ReleaseAllOf(in);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // Without an Input the change is dropped, while the device events above still open and close
      // pads.
      if (!in) break;
      if (const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)))
        in->PadButton(n, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (!in) break;
      // -32768 / 32767 falls just below -1, so max brings it back to the range's end; 16384 gives
      // about 0.5.
      if (const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis)))
        in->PadAxis(n, std::max(-1.f, e.caxis.value / 32767.f));
      break;
    default:
      break;
  }
}

void Gamepads::Pump(Input* in) {
  if (!started_) return;
  // SDL_PeepEvents does not update the devices itself, so the pump has to come first.
  SDL_PumpEvents();
  SDL_Event events[32];
  // Takes up to 32 events at a time until none are left or SDL reports an error. The range
  // includes controllers being added and removed; events outside it stay queued.
  for (int n; (n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE)) > 0;)
    for (int i = 0; i < n; ++i) Handle(events[i], in);
  // The joystick events SDL queues beside them are of no use here; drop them so the queue never fills.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

void Gamepads::Open(int deviceIndex) {
  // The instance id check makes a repeated report harmless: the virtual pad is opened by
  // AttachVirtual, and its own device event arrives here later.
  if (!SDL_IsGameController(deviceIndex) || controllers_.count(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
  // A controller that fails to open gets no entry, so the map holds no null handles.
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex))
    controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
}

bool Gamepads::IsButtonName(const std::string& name) {
  return SDL_GameControllerGetButtonFromString(name.c_str()) != SDL_CONTROLLER_BUTTON_INVALID;
}

bool Gamepads::IsAxisName(const std::string& name) {
  return SDL_GameControllerGetAxisFromString(name.c_str()) != SDL_CONTROLLER_AXIS_INVALID;
}

bool Gamepads::AttachVirtual(std::string* error) {
  if (virtualJoystick_) return true;
  if (!Start(error)) return false;
  // The game controller type with the standard counts gets SDL's own mapping: button i of the
  // device is controller button i, axis j is controller axis j.
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  if (index < 0) {
    if (error) *error = std::string("cannot attach a virtual controller: ") + SDL_GetError();
    return false;
  }
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (!joystick) {
    if (error) *error = std::string("cannot open the virtual controller: ") + SDL_GetError();
    // Detached again so that a failed open leaves no device behind and a later call can start
    // afresh.
    SDL_JoystickDetachVirtual(index);
    return false;
  }
  // Stored once both steps have worked, so a non-null pointer means attached and open.
  virtualJoystick_ = joystick;
  virtualIndex_ = index;
  // Open it as a controller now rather than at its device event, so a press made right away
  // already reaches the game.
  Open(index);
  // Triggers rest at 0, which is -32768 on the device's scale.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  return true;
}

bool Gamepads::SetVirtualButton(const std::string& name, bool down, std::string* error) {
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
  // The name is checked before attaching, so a mistyped one does not make a controller appear.
  if (b == SDL_CONTROLLER_BUTTON_INVALID) {
    if (error) *error = "unknown controller button: " + name;
    return false;
  }
  if (!AttachVirtual(error)) return false;
  if (SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(virtualJoystick_), b, down ? 1 : 0) != 0) {
    if (error) *error = std::string("the virtual controller refused the button: ") + SDL_GetError();
    return false;
  }
  return true;
}

bool Gamepads::SetVirtualAxis(const std::string& name, float value, std::string* error) {
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
  if (a == SDL_CONTROLLER_AXIS_INVALID) {
    if (error) *error = "unknown controller axis: " + name;
    return false;
  }
  const bool trigger = a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  // The finite check is needed for NaN, which would pass both range comparisons.
  if (!std::isfinite(value) || value < (trigger ? 0.f : -1.f) || value > 1.f) {
    if (error) *error = name + (trigger ? " takes a value from 0 to 1" : " takes a value from -1 to 1");
    return false;
  }
  if (!AttachVirtual(error)) return false;
  // A trigger's 0..1 spans the device's whole range; a stick's -1..1 maps onto it directly.
  const float device = trigger ? value * 2.f - 1.f : value;
  // A trigger at 0.25 becomes -0.5 on the device's scale, then -16383.5, which lround takes to
  // -16384. A stick at 1 gives 32767.
  const Sint16 raw = static_cast<Sint16>(std::lround(std::clamp(device * 32767.f, -32768.f, 32767.f)));
  if (SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(virtualJoystick_), a, raw) != 0) {
    if (error) *error = std::string("the virtual controller refused the axis: ") + SDL_GetError();
    return false;
  }
  return true;
}

// Input keeps pad state by name and not by device, so every named button and axis is reset.
// Releasing a button that was not held makes no up edge there.
void Gamepads::ReleaseAllOf(Input* in) {
  if (!in) return;
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
    if (const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b))) in->PadButton(n, false);
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
    if (const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a))) in->PadAxis(n, 0.f);
}

// Handles are closed before the subsystem quits, and the virtual joystick is closed before its
// device is detached. Resetting each field makes a second call, such as the destructor's after an
// explicit Close, do nothing.
void Gamepads::Close() {
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
  controllers_.clear();
  if (virtualJoystick_) {
    SDL_JoystickClose(static_cast<SDL_Joystick*>(virtualJoystick_));
    SDL_JoystickDetachVirtual(virtualIndex_);
  }
  virtualJoystick_ = nullptr;
  virtualIndex_ = -1;
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

}  // namespace engine
