/*
 * Turns the words of input commands into calls on Input, on the host's Gamepads and on
 * App::SetBackground. InstallInputScripting enters one handler per command name in the
 * ScriptExtensions table. A handler checks its words before it sends an event, so a command
 * answered with Bad usage text has moved nothing in the game. Handlers that need the input service
 * get it through InputOf, which installs it on the app's scene.
 */
#include "engine/app/input_scripting.h"

#include <charconv>
#include <cmath>
#include <string>

#include <SDL.h>

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"
#include "engine/core/float_text.h"
#include "engine/input/gamepads.h"
#include "engine/input/input.h"

namespace engine {

namespace {

// A position or movement in screen pixels.
bool Number(const ScriptWord& w, float& out) {
  double d = 0;
  // The limit is checked on the double, before it is narrowed to float, and out keeps its old
  // value when the word is refused.
  if (!ParseScriptNumber(w.text, -kMaxScriptPixels, kMaxScriptPixels, d)) return false;
  out = static_cast<float>(d);
  return true;
}

// Built from the same constant that Number checks against, so the message follows when the limit
// changes.
const std::string kPixelRange = "within " + std::to_string(static_cast<int>(kMaxScriptPixels)) + " pixels";

// A name the keyboard can send: SDL's key names, without case ("Left Shift", "w", "Escape").
// A misspelt name would otherwise be held down for ever without anything reading it.
bool IsKeyName(const std::string& name) { return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN; }

// The whole word must be digits with an optional minus: "12px" stops at the p and fails, as do ""
// and "+1". On failure out may already hold the leading digits (12 here), so use it only after
// true.
bool Integer(const ScriptWord& w, int& out) {
  const std::string& s = w.text;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Scripts may run before anything installed the input service; they install it then.
Input& InputOf(ScriptContext& ctx) { return Input::Install(ctx.app.scene()); }

ScriptOutcome KeyCommand(ScriptContext& ctx, const std::vector<ScriptWord>& a) {
  if (a.size() != 2 || (a[0].text != "down" && a[0].text != "up")) return ScriptOutcome::Bad("takes down NAME or up NAME");
  if (a[1].text.empty()) return ScriptOutcome::Bad("needs a key name");
  if (!IsKeyName(a[1].text))
    return ScriptOutcome::Bad("unknown key name \"" + a[1].text + "\" (SDL key names such as \"W\", \"Left Shift\", \"Escape\")");
  // The name goes on exactly as the script spelled it; SDL is asked only whether it exists.
  if (a[0].text == "down") InputOf(ctx).KeyDown(a[1].text);
  else InputOf(ctx).KeyUp(a[1].text);
  return ScriptOutcome::Ok();
}

ScriptOutcome TouchCommand(ScriptContext& ctx, const std::vector<ScriptWord>& a) {
  if (a.empty()) return ScriptOutcome::Bad("takes begin ID X Y, move ID X Y, end ID or cancel ID");
  const std::string& verb = a[0].text;
  int id = 0;
  // Decides both the word count and whether a position is read: begin and move need four words
  // counting the verb, end and cancel need two.
  const bool positioned = verb == "begin" || verb == "move";
  if (!positioned && verb != "end" && verb != "cancel")
    return ScriptOutcome::Bad("takes begin ID X Y, move ID X Y, end ID or cancel ID");
  if (a.size() != (positioned ? 4u : 2u)) return ScriptOutcome::Bad(verb + (positioned ? " takes ID X Y" : " takes ID"));
  if (!Integer(a[1], id) || id < 0) return ScriptOutcome::Bad("finger id must be a non-negative integer: " + a[1].text);
  Vec2 p(0.f);
  if (positioned && (!Number(a[2], p.x) || !Number(a[3], p.y)))
    return ScriptOutcome::Bad("position must be two numbers in pixels, " + kPixelRange);
  // Looked up after the last check, so a refused touch command does not install the service
  // either.
  Input& in = InputOf(ctx);
  if (verb == "begin") in.TouchBegin(id, p);
  else if (verb == "move") in.TouchMove(id, p);
  else if (verb == "end") in.TouchEnd(id);
  else in.TouchCancel(id);
  return ScriptOutcome::Ok();
}

ScriptOutcome MouseCommand(ScriptContext& ctx, const std::vector<ScriptWord>& a) {
  if (a.empty()) return ScriptOutcome::Bad("takes move X Y, down [BUTTON], up [BUTTON] or look DX DY");
  const std::string& verb = a[0].text;
  Input& in = InputOf(ctx);
  if (verb == "move" || verb == "look") {
    Vec2 v(0.f);
    if (a.size() != 3 || !Number(a[1], v.x) || !Number(a[2], v.y)) return ScriptOutcome::Bad(verb + " takes two numbers " + kPixelRange);
    if (verb == "move") in.MouseMove(v);
    else in.MouseLook(v);
    return ScriptOutcome::Ok();
  }
  if (verb == "down" || verb == "up") {
    int button = 0;
    // Without a button word the initial 0 stays, so "mouse down" presses the left button.
    if (a.size() > 2 || (a.size() == 2 && (!Integer(a[1], button) || button < 0 || button > 2)))
      return ScriptOutcome::Bad(verb + " takes an optional button 0 (left), 1 (right) or 2 (middle)");
    in.MouseButton(button, verb == "down");
    return ScriptOutcome::Ok();
  }
  return ScriptOutcome::Bad("takes move X Y, down [BUTTON], up [BUTTON] or look DX DY");
}

// The virtual controller goes through SDL like a real pad; its events reach Input in the next frame.
ScriptOutcome GamepadCommand(ScriptContext& ctx, const std::vector<ScriptWord>& a) {
  const char* usage = "takes button NAME down|up or axis NAME VALUE (SDL controller names)";
  if (a.size() != 3) return ScriptOutcome::Bad(usage);
  Gamepads& pads = ctx.app.host().gamepads();
  std::string error;
  if (a[0].text == "button") {
    // Names are checked ahead of the call so that a misspelling is reported as Bad usage, while a
    // button the controller could not set comes back as Fail with its own text.
    if (!Gamepads::IsButtonName(a[1].text)) return ScriptOutcome::Bad("unknown controller button: " + a[1].text);
    if (a[2].text != "down" && a[2].text != "up") return ScriptOutcome::Bad("button " + a[1].text + " takes down or up");
    if (!pads.SetVirtualButton(a[1].text, a[2].text == "down", &error)) return ScriptOutcome::Fail(error);
    return ScriptOutcome::Ok();
  }
  if (a[0].text == "axis") {
    if (!Gamepads::IsAxisName(a[1].text)) return ScriptOutcome::Bad("unknown controller axis: " + a[1].text);
    float v = 0;
    // Number applies only the pixel limit here, so SetVirtualAxis can still refuse a value that
    // passed, and its text is then returned.
    if (!Number(a[2], v)) return ScriptOutcome::Bad("axis " + a[1].text + " takes a number");
    if (!pads.SetVirtualAxis(a[1].text, v, &error)) return ScriptOutcome::Bad(error);
    return ScriptOutcome::Ok();
  }
  return ScriptOutcome::Bad(usage);
}

}  // namespace

// Has to run before a script looks these names up. Running it again just replaces each entry with
// the same handler.
void InstallInputScripting() {
  ScriptExtensions::AddCommand("gamepad", GamepadCommand);
  ScriptExtensions::AddCommand("key", KeyCommand);
  ScriptExtensions::AddCommand("touch", TouchCommand);
  ScriptExtensions::AddCommand("mouse", MouseCommand);
  ScriptExtensions::AddCommand("pause", [](ScriptContext& ctx, const std::vector<ScriptWord>& a) {
    if (!a.empty()) return ScriptOutcome::Bad("takes nothing");
    // Goes through the app's own background path, so the app-pause hook and the profile flush
    // happen as on a real switch away.
    ctx.app.SetBackground(true);
    return ScriptOutcome::Ok();
  });
  ScriptExtensions::AddCommand("resume", [](ScriptContext& ctx, const std::vector<ScriptWord>& a) {
    if (!a.empty()) return ScriptOutcome::Bad("takes nothing");
    ctx.app.SetBackground(false);
    return ScriptOutcome::Ok();
  });
}

}  // namespace engine
