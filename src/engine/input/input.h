#pragma once
// The input state of one frame, fed by devices (SDL in window runs) or by automation scripts,
// and read by game code and the UI event system. Hung on the scene as a service.
//
// Events queue up between frames; BeginFrame (run in the Input stage) turns them into this
// frame's state: touches with phases, key and button edges, axes and named 2D actions.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Scene;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// What the player last used: the screen shows touch controls for fingers and key hints for the
// rest. None until the first input, which counts as touch (a phone shows its controls at once).
enum class InputDevice { None, Touch, KeyboardMouse, Gamepad };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0.f};       // screen pixels, origin top left
  Vec2 deltaPosition{0.f};  // pixels moved since the last frame
};

class Input {
 public:
  // Creates the service on the scene and adds its Input stage hook.
  static Input& Install(Scene& scene);
  static Input* Of(const Scene& scene);

  // ---- read by the game, valid for the current frame
  const std::vector<Touch>& touches() const { return touches_; }  // in the order reported
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // "Horizontal" (A/D, Left/Right) and "Vertical" (W/S, Up/Down): -1..1, 0 when no key is held.
  float GetAxis(const std::string& name) const;
  // Keys by SDL name: "W", "Left Shift", "Escape", "Space", "F11".
  bool GetKey(const std::string& name) const;
  bool GetKeyDown(const std::string& name) const;  // pressed this frame
  bool GetKeyUp(const std::string& name) const;    // released this frame
  // Mouse buttons: 0 left, 1 right, 2 middle.
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 mousePosition() const { return mousePosition_; }
  Vec2 mouseDelta() const { return mouseDelta_; }   // relative motion this frame (look)
  bool pointerCaptured() const { return pointerCaptured_; }
  void SetPointerCaptured(bool captured);            // desktop look while playing
  // Gamepad: buttons by SDL game controller name ("a", "b", "x", "y", "start", "rightshoulder").
  bool GetPadButton(const std::string& name) const;
  bool GetPadButtonDown(const std::string& name) const;
  bool GetPadButtonUp(const std::string& name) const;
  // Any key, mouse button, pad button or new finger this frame: "press anything to go on".
  bool AnyPressDown() const;
  // Any key or pad button held now, however long ago it went down.
  bool AnyKeyOrButtonHeld() const;
  float GetPadAxis(const std::string& axis) const;  // raw, -1..1 ("leftx", "lefty", "rightx", "righty")
  Vec2 padLook() const { return padLook_; }          // right stick, -1..1 each
  // Named 2D actions ("Move"), fed by several sources (on-screen stick, keys, gamepad); the
  // value is the sum of the sources, clamped to length 1.
  Vec2 ReadAction(const std::string& action) const;
  void SetActionSource(const std::string& action, const std::string& source, Vec2 value);
  InputDevice lastDevice() const { return lastDevice_; }
  bool touchControlsWanted() const { return lastDevice_ == InputDevice::None || lastDevice_ == InputDevice::Touch; }
  // For input that arrives outside the device queue (a script's finger on a control).
  void NoteDevice(InputDevice d) { lastDevice_ = d; }
  Vec2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 pixels) { screenSize_ = pixels; }
  // When true the mouse acts as finger 0 (testing touch controls on a desktop).
  bool touchEmulation = false;
  static constexpr int kEmulatedFinger = 0;
  // The gamepad's left stick feeds the action "Move" as the source "gamepad" (up is +y); the
  // keys feed it as "keyboard" only when asked, because game code that reads the axes itself
  // would count them twice.
  bool keyboardFeedsMove = false;
  float padDeadzone = 0.15f;  // radial, of the stick's range; the rest is rescaled to 0..1

  // ---- haptics
  // A buzz the player feels: `strength` 0..1 for `seconds`, handed to whatever the host has
  // (a pad's rumble, the page's vibration). Every request is kept as asked, so a run without
  // a device can still be checked for what it would have felt.
  struct Rumble {
    float strength = 0.f;
    float seconds = 0.f;
    int count = 0;  // requests so far
  };
  void RequestRumble(float strength, float seconds);
  const Rumble& lastRumble() const { return lastRumble_; }
  // The host's devices; none in a run without them.
  std::function<void(float strength, float seconds)> rumbleOutput;
  // A touch screen is the main device (phones): haptics start on there.
  bool touchScreen = false;

  // ---- fed by devices and scripts (queued until the next BeginFrame)
  void KeyDown(const std::string& name);
  void KeyUp(const std::string& name);
  void TouchBegin(int fingerId, Vec2 position);
  void TouchMove(int fingerId, Vec2 position);
  void TouchEnd(int fingerId);
  void TouchCancel(int fingerId);
  void MouseMove(Vec2 position);
  void MouseButton(int button, bool down);
  void MouseLook(Vec2 delta);
  void PadButton(const std::string& name, bool down);
  void PadAxis(const std::string& axis, float value);  // "leftx", "lefty", "rightx", "righty"
  // Lets go of every key, button and finger (focus lost: nothing stays held).
  void ReleaseAll();

  void BeginFrame();

 private:
  std::vector<Touch> touches_;
  std::map<std::string, bool> keys_, keysDown_, keysUp_;
  std::map<std::string, bool> pad_, padDown_, padUp_;
  bool mouse_[3] = {false, false, false}, mouseDown_[3] = {}, mouseUp_[3] = {};
  Vec2 mousePosition_{0.f}, mouseDelta_{0.f}, pendingLook_{0.f}, padLook_{0.f};
  std::map<std::string, float> padAxes_;
  std::map<std::string, std::map<std::string, Vec2>> actions_;
  struct QueuedEvent {
    int kind;
    int id;
    std::string name;
    Vec2 value;
    bool down;
  };
  std::vector<QueuedEvent> queue_;  // kinds are defined in input.cpp
  std::map<int, Vec2> touchStart_;  // position of each finger at the start of the frame
  bool ApplyTouch(int kind, int fingerId, Vec2 position);  // false: wait for the next frame
  void ApplyKey(const std::string& name, bool down);
  Vec2 screenSize_{1920.f, 1080.f};
  bool pointerCaptured_ = false;
  InputDevice lastDevice_ = InputDevice::None;
  Rumble lastRumble_;
};

}  // namespace engine
