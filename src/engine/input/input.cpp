/*
 * Keeps the input state that a scene's code polls. The feeding methods append events to queue_,
 * and BeginFrame, run as a hook of the Input stage, applies them in order, so key, mouse, touch
 * and pad reads stay the same until its next run. BeginFrame first drops the previous frame's
 * edges, then updates held state, edges, touches and the last used device, and finally refreshes
 * the sources that ReadAction sums for "Move". Touch events that would hide a phase go back to the
 * queue for the next frame. Install places the Input in a component on the scene's root, whose
 * destructor unregisters it.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

namespace {

// Says how to read a queued event: id is a finger or a mouse button, name a key, pad button or
// axis, and value a position, a movement or, in x alone, an axis value.
enum Kind { kKeyDown, kKeyUp, kTouchBegin, kTouchMove, kTouchEnd, kTouchCancel, kMouseMove, kMouseButton,
            kMouseLook, kPadButton, kPadAxis };

// Pixels the free pointer must move before it counts as the mouse being used (not a jitter).
constexpr float kMouseMoveForDevice = 2.f;

// Key names compare without case: scripts write "left shift" or "Left Shift" alike.
std::string Normalize(const std::string& name) {
  std::string n = name;
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast to unsigned char first.
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// A name that was never seen counts as not held, and looking it up adds no entry.
bool Held(const std::map<std::string, bool>& m, const std::string& key) {
  auto it = m.find(key);
  return it != m.end() && it->second;
}

// Owns the input state on behalf of the scene; removes its stage hook when the scene goes.
class InputHost : public Component {
 public:
  // Held by value, so the pointers given to the service and the stage hook last exactly as long as
  // this component.
  Input input;
  // Stays null until Install sets it; the destructor then has nothing to undo.
  Scene* owner = nullptr;
  int hook = 0;
  ~InputHost() override {
    if (!owner) return;
    owner->RemoveStageHook(hook);
    // Clears the service only if it still points here, so another Input registered since is left
    // in place.
    if (owner->GetService<Input>() == &input) owner->SetService<Input>(nullptr);
  }
  std::string TypeName() const override { return "InputHost"; }
};

// Works on the stick's length and keeps its direction. Output starts from 0 at the zone's edge, so
// there is no jump: with zone 0.2, a length of 0.6 gives 0.4 / 0.8 = 0.5. Lengths beyond 1, as in
// a stick's corners, come out as 1.
Vec2 Deadzone(Vec2 v, float zone) {
  const float len = glm::length(v);
  if (len <= zone || len <= 0) return Vec2(0.f);
  // The small floor avoids dividing by zero when the zone is 1.
  const float scaled = std::min((len - zone) / std::max(1e-6f, 1.f - zone), 1.f);
  return v / len * scaled;
}

}  // namespace

Input& Input::Install(Scene& scene) {
  // Installing twice returns the first Input, so its state is kept and the hook is not added
  // again.
  if (Input* existing = Of(scene)) return *existing;
  auto* host = scene.root().AddComponent<InputHost>();
  host->owner = &scene;
  scene.SetService<Input>(&host->input);
  Input* in = &host->input;
  // The hook captures a raw pointer, so it must be removed before the host dies; the id saved here
  // lets the destructor do that.
  host->hook = scene.AddStageHook(Stage::Input, "input", [in] { in->BeginFrame(); });
  return *in;
}

Input* Input::Of(const Scene& scene) { return scene.GetService<Input>(); }

void Input::RequestRumble(float strength, float seconds) {
  // Rejects NaN and infinity as well as requests that would do nothing, so these do not raise the
  // count.
  if (!std::isfinite(strength) || !std::isfinite(seconds) || strength <= 0.f || seconds <= 0.f) return;
  lastRumble_.strength = std::min(strength, 1.f);
  lastRumble_.seconds = std::min(seconds, 5.f);
  // Counted even when no rumbleOutput is set, so accepted requests can be seen without a pad.
  ++lastRumble_.count;
  if (rumbleOutput) rumbleOutput(lastRumble_.strength, lastRumble_.seconds);
}

// ---- reading

float Input::GetAxis(const std::string& name) const {
  auto key = [this](const char* k) { return Held(keys_, k); };
  // Each direction counts once however many of its keys are held: "d" and "right" together give 1,
  // and adding "a" gives 0.
  if (name == "Horizontal")
    return static_cast<float>((key("d") || key("right")) - (key("a") || key("left")));
  if (name == "Vertical")
    return static_cast<float>((key("w") || key("up")) - (key("s") || key("down")));
  // Shared by all Inputs and kept for the process, so an unknown axis polled every frame is logged
  // once.
  static std::set<std::string> warned;
  if (warned.insert(name).second) Log::Warning("Input: no axis named \"" + name + "\" (known: Horizontal, Vertical)");
  return 0.f;
}

bool Input::GetKey(const std::string& name) const { return Held(keys_, Normalize(name)); }
bool Input::GetKeyDown(const std::string& name) const { return Held(keysDown_, Normalize(name)); }
bool Input::GetKeyUp(const std::string& name) const { return Held(keysUp_, Normalize(name)); }

bool Input::GetMouseButton(int b) const { return b >= 0 && b < 3 && mouse_[b]; }
bool Input::GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
bool Input::GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }

void Input::SetPointerCaptured(bool captured) { pointerCaptured_ = captured; }

bool Input::GetPadButton(const std::string& name) const { return Held(pad_, Normalize(name)); }
bool Input::GetPadButtonDown(const std::string& name) const { return Held(padDown_, Normalize(name)); }
bool Input::GetPadButtonUp(const std::string& name) const { return Held(padUp_, Normalize(name)); }

// Looks at this frame's edges, so a key that stays held makes it true just in the frame it went
// down.
bool Input::AnyPressDown() const {
  for (const auto& [name, down] : keysDown_)
    if (down) return true;
  for (const auto& [name, down] : padDown_)
    if (down) return true;
  for (bool down : mouseDown_)
    if (down) return true;
  for (const Touch& t : touches_)
    if (t.phase == TouchPhase::Began) return true;
  return false;
}

// Covers keyboard keys and pad buttons; mouse buttons, touches and stick positions do not count.
bool Input::AnyKeyOrButtonHeld() const {
  for (const auto& [name, held] : keys_)
    if (held) return true;
  for (const auto& [name, held] : pad_)
    if (held) return true;
  return false;
}

float Input::GetPadAxis(const std::string& axis) const {
  auto it = padAxes_.find(Normalize(axis));
  return it == padAxes_.end() ? 0.f : it->second;
}

// Sums the sources, then limits the length to 1 so that two devices together are no faster than
// one. Keyboard (1, 0) plus stick (0, 1) gives (1, 1), returned as about (0.71, 0.71). Shorter
// sums pass unchanged, which keeps a half-pushed stick at half. An unknown action reads as zero.
Vec2 Input::ReadAction(const std::string& action) const {
  auto it = actions_.find(action);
  if (it == actions_.end()) return Vec2(0.f);
  Vec2 sum(0.f);
  for (auto& [source, v] : it->second) sum += v;
  const float len = glm::length(sum);
  return len > 1.f ? sum / len : sum;
}

// A source overwrites its own slot and the value stays until it is set again, so a source that
// goes idle has to send zero.
void Input::SetActionSource(const std::string& action, const std::string& source, Vec2 value) {
  actions_[action][source] = value;
}

// ---- feeding (queued)

void Input::KeyDown(const std::string& name) { queue_.push_back({kKeyDown, 0, name, {}, true}); }
void Input::KeyUp(const std::string& name) { queue_.push_back({kKeyUp, 0, name, {}, false}); }
void Input::TouchBegin(int id, Vec2 p) { queue_.push_back({kTouchBegin, id, {}, p, true}); }
void Input::TouchMove(int id, Vec2 p) { queue_.push_back({kTouchMove, id, {}, p, true}); }
void Input::TouchEnd(int id) { queue_.push_back({kTouchEnd, id, {}, {}, false}); }
void Input::TouchCancel(int id) { queue_.push_back({kTouchCancel, id, {}, {}, false}); }
void Input::MouseMove(Vec2 p) { queue_.push_back({kMouseMove, 0, {}, p, false}); }
void Input::MouseButton(int b, bool down) { queue_.push_back({kMouseButton, b, {}, {}, down}); }
void Input::MouseLook(Vec2 d) { queue_.push_back({kMouseLook, 0, {}, d, false}); }
void Input::PadButton(const std::string& name, bool down) { queue_.push_back({kPadButton, 0, name, {}, down}); }
void Input::PadAxis(const std::string& axis, float v) { queue_.push_back({kPadAxis, 0, axis, Vec2(v, 0), false}); }

// Queues releases instead of clearing the maps, so the next BeginFrame produces the usual up edges
// and canceled touches.
void Input::ReleaseAll() {
  for (auto& [k, held] : keys_)
    if (held) KeyUp(k);
  for (int b = 0; b < 3; ++b)
    if (mouse_[b]) MouseButton(b, false);
  for (auto& [k, held] : pad_)
    if (held) PadButton(k, false);
  for (const Touch& t : touches_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) TouchCancel(t.fingerId);
  for (auto& [axis, v] : padAxes_) PadAxis(axis, 0.f);
}

// ---- the frame

void Input::ApplyKey(const std::string& name, bool down) {
  const std::string n = Normalize(name);
  // A repeated down for a held key makes no new edge. A press and release within one frame sets
  // both edges and leaves the key not held, so GetKeyDown still reports a quick tap.
  if (down && !Held(keys_, n)) {
    keys_[n] = true;
    keysDown_[n] = true;
  } else if (!down && Held(keys_, n)) {
    keys_[n] = false;
    keysUp_[n] = true;
  }
}

// A finger changes phase at most once per frame in a way the game must see: a touch that begins
// and ends within one frame shows Began now and Ended next frame, and a finger that ends and
// begins again shows Ended now and Began next frame.
bool Input::ApplyTouch(int kind, int id, Vec2 p) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.fingerId == id; });
  const bool found = it != touches_.end();
  const bool over = found && (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled);
  switch (kind) {
    case kTouchBegin:
      // False asks BeginFrame to hold the event for the next frame, when the finished touch has
      // been removed.
      if (over) return false;
      if (!found) {
        touches_.push_back({id, TouchPhase::Began, p, Vec2(0.f)});
        touchStart_[id] = p;
        return true;
      }
      [[fallthrough]];  // a second begin for a held finger is a move
    case kTouchMove:
      // True means done with: a move for an unknown finger is dropped rather than held.
      if (!found) return true;
      if (over) return false;
      it->position = p;
      // A touch that began this frame takes the new position but keeps its Began phase and zero
      // delta.
      if (it->phase != TouchPhase::Began) {
        // Measured from where the finger was when the frame began, so several moves do not add up
        // twice: from x = 10, moves to 12 and then 15 give 5. Coming back to 10 gives Stationary.
        it->deltaPosition = p - touchStart_[id];
        it->phase = it->deltaPosition == Vec2(0.f) ? TouchPhase::Stationary : TouchPhase::Moved;
      }
      return true;
    default:  // end, cancel
      if (!found || over) return true;
      // The game has not yet seen Began, so the end must wait a frame.
      if (it->phase == TouchPhase::Began) return false;
      it->deltaPosition = it->position - touchStart_[id];
      it->phase = kind == kTouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
      return true;
  }
}

void Input::BeginFrame() {
  // ---- last frame's edges and finished touches go
  keysDown_.clear();
  keysUp_.clear();
  padDown_.clear();
  padUp_.clear();
  for (int b = 0; b < 3; ++b) mouseDown_[b] = mouseUp_[b] = false;
  mouseDelta_ = Vec2(0.f);
  // A finished touch is visible for one frame. It goes before the new events are applied, which
  // frees its finger id for a begin that was held back.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  touchStart_.clear();
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.f);
    // The reference point for this frame's deltas, taken before any event moves the finger.
    touchStart_[t.fingerId] = t.position;
  }

  // ---- this frame's events, in the order they came
  std::vector<QueuedEvent> later;
  std::set<int> waiting;  // fingers with an event held for the next frame: keep their order
  auto touch = [&](int kind, int id, Vec2 p) {
    // Once one event of a finger waits, its later ones wait too, or they would overtake it. Two
    // taps queued in one frame play out over four: Began, Ended, Began, Ended.
    if (waiting.count(id) || !ApplyTouch(kind, id, p)) {
      waiting.insert(id);
      later.push_back({kind, id, {}, p, kind == kTouchBegin || kind == kTouchMove});
    }
  };
  std::vector<QueuedEvent> events;
  // The loop works on its own list, so anything appended to queue_ meanwhile cannot invalidate the
  // iteration.
  events.swap(queue_);
  for (const QueuedEvent& e : events) {
    switch (e.kind) {
      case kKeyDown:
      case kKeyUp:
        ApplyKey(e.name, e.kind == kKeyDown);
        if (e.kind == kKeyDown) lastDevice_ = InputDevice::KeyboardMouse;
        break;
      case kTouchBegin:
      case kTouchMove:
      case kTouchEnd:
      case kTouchCancel:
        touch(e.kind, e.id, e.value);
        if (e.kind == kTouchBegin) lastDevice_ = InputDevice::Touch;
        break;
      case kMouseMove:
        // A free pointer that moves is a desktop player (fingers arrive as touches, and SDL's
        // mouse events made from touches never get here).
        if (!touchEmulation && glm::distance(mousePosition_, e.value) >= kMouseMoveForDevice)
          lastDevice_ = InputDevice::KeyboardMouse;
        mousePosition_ = e.value;
        // The emulated finger exists just while the left button is down, so free pointer movement
        // makes no touch.
        if (touchEmulation && mouse_[0]) touch(kTouchMove, kEmulatedFinger, e.value);
        break;
      case kMouseButton:
        // The button number indexes three-element arrays, so others are ignored.
        if (e.id < 0 || e.id > 2) break;
        // The edges and the emulated touch compare with the old mouse_ value, so it must be
        // updated last.
        if (e.down && !mouse_[e.id]) mouseDown_[e.id] = true;
        if (e.down) lastDevice_ = touchEmulation && e.id == 0 ? InputDevice::Touch : InputDevice::KeyboardMouse;
        if (!e.down && mouse_[e.id]) mouseUp_[e.id] = true;
        if (touchEmulation && e.id == 0 && e.down != mouse_[0])
          touch(e.down ? kTouchBegin : kTouchEnd, kEmulatedFinger, mousePosition_);
        mouse_[e.id] = e.down;
        break;
      case kMouseLook:
        // Relative movement adds up over the frame's events, while a pointer position is simply
        // replaced.
        mouseDelta_ += e.value;
        if (e.value != Vec2(0.f)) lastDevice_ = InputDevice::KeyboardMouse;
        break;
      case kPadButton: {
        const std::string n = Normalize(e.name);
        // The edge test has to read pad_ before the new state is stored below.
        if (e.down && !Held(pad_, n)) padDown_[n] = true;
        if (e.down) lastDevice_ = InputDevice::Gamepad;
        if (!e.down && Held(pad_, n)) padUp_[n] = true;
        pad_[n] = e.down;
        break;
      }
      case kPadAxis:
        // Axis values are not cleared between frames: SDL reports changes, so a stick held still
        // sends nothing new.
        padAxes_[Normalize(e.name)] = std::clamp(e.value.x, -1.f, 1.f);
        // A resting stick drifts a little; only a push past the dead zone means the pad is in use.
        if (std::abs(e.value.x) > padDeadzone) lastDevice_ = InputDevice::Gamepad;
        break;
      default:
        break;
    }
  }
  // Events queued while this ran (none today) stay behind the held ones.
  later.insert(later.end(), queue_.begin(), queue_.end());
  // Held events now come before whatever is fed until the next frame, which keeps each finger's
  // order.
  queue_.swap(later);

  // ---- the sources of the named actions
  const Vec2 leftStick = Deadzone(Vec2(GetPadAxis("leftx"), -GetPadAxis("lefty")), padDeadzone);
  // The stick's y was negated because SDL's grows downwards, while "Vertical" is +1 for up. A
  // stick at rest writes zero here and so replaces the last push.
  SetActionSource("Move", "gamepad", leftStick);
  // Keeps SDL's sign for y, so pushing the right stick down is positive.
  padLook_ = Deadzone(Vec2(GetPadAxis("rightx"), GetPadAxis("righty")), padDeadzone);
  // GetAxis reads the held keys, so this must follow the event loop to use this frame's state.
  if (keyboardFeedsMove) SetActionSource("Move", "keyboard", Vec2(GetAxis("Horizontal"), GetAxis("Vertical")));
}

}  // namespace engine
