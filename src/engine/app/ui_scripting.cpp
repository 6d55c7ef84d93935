/*
 * Registers the UI's script commands and node properties with ScriptExtensions, so scripts can
 * work controls and read their state. The commands look up the scene's UiSystem at each call and
 * keep no state here: what the script finger holds is asked of the UiSystem by pointer id, which
 * lets one stick line press, the next drag and a later one lift. A property reader returns nullopt
 * when the node lacks the component it needs. The two readers that depend on screen geometry run
 * Layout first, so the rectangles they read are current.
 */
#include "engine/app/ui_scripting.h"

#include <cmath>
#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/on_screen_stick.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

using nlohmann::json;

// Accepts a word only when strtod consumes it to the end: "0.5" passes, "0.5x" stops at the x and
// fails. The empty word needs its own test, because there the end pointer equals the start and
// would look like a full match. Infinity and NaN are refused, and `out` is left untouched on
// failure.
bool ParseFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  out = static_cast<float>(v);
  return true;
}

json ColorJson(const Color& c) { return json::array({c.r, c.g, c.b, c.a}); }

// A wrong argument count is Bad, a malformed line; a missing UI, node or control is Fail, since
// the line was well formed but the scene could not satisfy it.
ScriptOutcome Press(ScriptContext& ctx, const std::vector<ScriptWord>& args) {
  if (args.size() != 1) return ScriptOutcome::Bad("press takes one node path");
  Scene& scene = ctx.app.scene();
  UiSystem* ui = UiSystem::Of(scene);
  if (!ui) return ScriptOutcome::Fail(args[0].text + ": the scene has no UI");
  Node* node = scene.Find(args[0].text);
  if (!node) return ScriptOutcome::Fail("no node at " + args[0].text);
  auto* control = node->GetComponent<Selectable>();
  if (!control) return ScriptOutcome::Fail(args[0].text + " has no control (button, toggle, slider)");
  // A press is a finger: the touch controls show, as they would for a player's tap.
  if (Input* input = Input::Of(scene)) input->NoteDevice(InputDevice::Touch);
  std::string why;
  if (!ui->Press(*control, &why)) return ScriptOutcome::Fail(why);
  return ScriptOutcome::Ok();
}

// The stick the script finger holds, or the first one a finger could take now.
OnScreenStick* StickFor(UiSystem& ui, std::string& why) {
  // A stick already held wins over the search below, so later stick lines keep steering the same
  // one.
  if (auto* held = dynamic_cast<OnScreenStick*>(ui.PointerTarget(UiSystem::kScriptStickPointer))) return held;
  ui.Layout();
  for (const UiElement& e : ui.elements())
    if (auto* stick = dynamic_cast<OnScreenStick*>(e.control)) {
      // An empty reason means nothing blocks the press. The search goes on past unusable sticks,
      // so `why` ends up naming the last one tried.
      const std::string reason = ui.PressBlockReason(*stick);
      if (reason.empty() && !stick->held()) return stick;
      why = stick->held() ? stick->node().Path() + " is held by another finger" : reason;
    }
  if (why.empty()) why = "no on-screen stick is shown";
  return nullptr;
}

ScriptOutcome Stick(ScriptContext& ctx, const std::vector<ScriptWord>& args) {
  Vec2 v;
  if (args.size() != 2 || !ParseFloat(args[0].text, v.x) || !ParseFloat(args[1].text, v.y) || std::fabs(v.x) > 1 ||
      std::fabs(v.y) > 1)
    return ScriptOutcome::Bad("stick takes two numbers, X and Y, each from -1 to 1");
  UiSystem* ui = UiSystem::Of(ctx.app.scene());
  if (!ui) return ScriptOutcome::Fail("the scene has no UI");
  constexpr int finger = UiSystem::kScriptStickPointer;
  auto* held = dynamic_cast<OnScreenStick*>(ui->PointerTarget(finger));
  // Zero means let go. This comes before NoteDevice, so a release does not report touch as the
  // device in use.
  if (v == Vec2(0.f)) {
    // The finger lifts where it went down. When it holds no stick, cancelling clears whatever else
    // the pointer may have, and the command still succeeds, so `stick 0 0` can be repeated.
    if (held) ui->PointerUp(finger, held->pressPosition());
    else ui->PointerCancel(finger);
    return ScriptOutcome::Ok();
  }
  if (Input* input = Input::Of(ctx.app.scene())) input->NoteDevice(InputDevice::Touch);
  std::string why;
  OnScreenStick* stick = StickFor(*ui, why);
  if (!stick) return ScriptOutcome::Fail(why);
  // The first stick line has to press before it can drag, and does so at the centre of the stick's
  // rectangle.
  if (!held) {
    const UiElement* e = ui->ElementOf(&stick->node());
    ui->PointerDown(finger, e->rect.center());
    // The press goes through the UiSystem, which may give it to something else. It is then
    // cancelled, so that the finger is not left down on the wrong control.
    if (ui->PointerTarget(finger) != stick) {
      ui->PointerCancel(finger);
      return ScriptOutcome::Fail(stick->node().Path() + " did not take the press");
    }
  }
  const auto* rt = stick->GetComponent<RectTransform>();
  const float scale = rt ? rt->canvasScale() : 1.f;
  // Canvas units grow upwards, screen pixels downwards.
  const Vec2 offset = Vec2(v.x, -v.y) * stick->movementRange * scale;
  // The offset is taken from the press position, not from the finger's last place, so stick lines
  // are absolute and do not add up. With a movementRange of 50 and a canvas scale of 2, `stick 0.5
  // 0` puts the finger 50 pixels right of the press.
  ui->PointerMove(finger, stick->pressPosition() + offset);
  return ScriptOutcome::Ok();
}

}  // namespace

void InstallUiScripting() {
  ScriptExtensions::AddCommand("press", Press);
  ScriptExtensions::AddCommand("stick", Stick);
  ScriptExtensions::AddNodeProperty("alpha", [](const Node& n) -> std::optional<json> {
    if (auto* g = n.GetComponent<PanelGroup>()) return json(g->alpha);
    return std::nullopt;
  });
  // On a node with both components the control's own flag is reported and the group's is ignored.
  ScriptExtensions::AddNodeProperty("interactable", [](const Node& n) -> std::optional<json> {
    if (auto* s = n.GetComponent<Selectable>()) return json(s->interactable);
    if (auto* g = n.GetComponent<PanelGroup>()) return json(g->interactable);
    return std::nullopt;
  });
  ScriptExtensions::AddNodeProperty("text", [](const Node& n) -> std::optional<json> {
    if (auto* t = n.GetComponent<Text>()) return json(t->text());
    return std::nullopt;
  });
  ScriptExtensions::AddNodeProperty("value", [](const Node& n) -> std::optional<json> {
    if (auto* s = n.GetComponent<Slider>()) return json(s->value());
    return std::nullopt;
  });
  ScriptExtensions::AddNodeProperty("isOn", [](const Node& n) -> std::optional<json> {
    if (auto* t = n.GetComponent<Toggle>()) return json(t->isOn());
    return std::nullopt;
  });
  // An Image is asked before a Text, so a node carrying both reports the image's color.
  ScriptExtensions::AddNodeProperty("color", [](const Node& n) -> std::optional<json> {
    if (auto* i = n.GetComponent<Image>()) return ColorJson(i->color);
    if (auto* t = n.GetComponent<Text>()) return ColorJson(t->color);
    return std::nullopt;
  });
  // Where the node is drawn now, in screen pixels from the top left: [x, y, width, height].
  // What a test outside the game needs to touch a control through the platform's own input.
  ScriptExtensions::AddNodeProperty("screenRect", [](const Node& n) -> std::optional<json> {
    UiSystem* ui = n.scene() ? UiSystem::Of(*n.scene()) : nullptr;
    if (!ui) return std::nullopt;
    ui->Layout();
    const UiElement* e = ui->ElementOf(&n);
    if (!e) return std::nullopt;
    return json::array({e->rect.min.x, e->rect.min.y, e->rect.width(), e->rect.height()});
  });
  // Drawn on screen now: active, under no transparent group, shown for the input in use.
  ScriptExtensions::AddNodeProperty("visible", [](const Node& n) -> std::optional<json> {
    UiSystem* ui = n.scene() ? UiSystem::Of(*n.scene()) : nullptr;
    if (!ui || !n.GetComponent<RectTransform>()) return std::nullopt;
    ui->Layout();
    const UiElement* e = ui->ElementOf(&n);
    // A node with a RectTransform but no element in the layout reads as false, not as unreadable,
    // so a script can expect a hidden control to be invisible.
    return json(e && e->alpha > 0.f && !e->rect.empty());
  });
  ScriptExtensions::AddNodeProperty("anchoredPosition", [](const Node& n) -> std::optional<json> {
    if (auto* r = n.GetComponent<RectTransform>()) return json::array({r->anchoredPosition.x, r->anchoredPosition.y});
    return std::nullopt;
  });
}

}  // namespace engine
