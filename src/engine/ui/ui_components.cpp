/*
 * Connects the JSON form of each UI component to its C++ fields. RegisterUiComponents gives the
 * registry a type name and, for all but RectMask, a reader that copies the keys present onto the
 * component, so absent keys mostly keep the defaults set in the class. The helpers above it hold
 * the checks that several components share, and they report bad values through the reader with the
 * key at fault. Order matters inside some readers: presets come before the fields that refine
 * them, and a slider's range before its value.
 */
#include "engine/ui/ui_components.h"

#include <cmath>
#include <cctype>
#include <optional>
#include <cstdlib>

#include "engine/content/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/on_screen_stick.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_icons.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// Takes "#rrggbb" or "#rrggbbaa", hence the lengths 7 and 9 with the '#'. On false, out is
// untouched. "#ff800080" gives red 1, green 128/255 (about 0.5), blue 0 and alpha about 0.5;
// without the last pair alpha is 1.
bool ParseHexColor(const std::string& s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  // Every digit is checked first because strtol below would quietly stop at a bad character or
  // accept a sign. The cast keeps bytes above 127 from reaching isxdigit as negative values.
  for (size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  auto byte = [&](size_t at) { return std::strtol(s.substr(at, 2).c_str(), nullptr, 16) / 255.f; };
  out = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f);
  return true;
}

void ReadColor(JsonReader& r, const std::string& key, Color& out) {
  if (!r.Has(key)) return;
  r.Skip(key);
  // The raw JSON is used because a colour may be either a string or an array.
  const Json& j = r.json().at(key);
  if (j.is_string()) {
    if (!ParseHexColor(j.get<std::string>(), out)) r.Fail(key, "expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) r.Fail(key, "expected a colour [r, g, b] or [r, g, b, a]");
  // Starts at all ones, so an array of three numbers gets alpha 1. The loop counts on Fail not
  // returning, since a longer array would index past the four components.
  Color c(1.f);
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) r.Fail(key, "colour component " + std::to_string(i) + " is not a number");
    c[static_cast<int>(i)] = j[i].get<float>();
    // Written as a negated range test so that NaN fails too.
    if (!(c[static_cast<int>(i)] >= 0.f && c[static_cast<int>(i)] <= 1.f))
      r.Fail(key, "colour component " + std::to_string(i) + " must be within 0..1");
  }
  out = c;
}

// Appends one call per array element, in file order, which keeps whatever out already held.
// Arguments are limited to strings, numbers and booleans; "args" may be left out for a call that
// takes none.
void ReadBindings(JsonReader& r, const std::string& key, std::vector<UiBindingCall>& out) {
  r.Array(key, [&](JsonReader& c, size_t) {
    UiBindingCall call;
    c.Required("call", call.call);
    if (call.call.empty()) c.Fail("call", "the operation name is empty");
    if (c.Has("args")) {
      c.Skip("args");
      const Json& args = c.json().at("args");
      if (!args.is_array()) c.Fail("args", "expected an array");
      for (size_t i = 0; i < args.size(); ++i) {
        const Json& a = args[i];
        if (!a.is_string() && !a.is_number() && !a.is_boolean())
          c.Fail("args/" + std::to_string(i), "expected a string, number or boolean");
        // Going through text turns the ordered_json value into a plain nlohmann::json, which is a
        // different type.
        call.args.push_back(nlohmann::json::parse(a.dump()));
      }
    }
    c.Finish();
    out.push_back(std::move(call));
  });
}

void ReadUnit(JsonReader& r, const std::string& key, float& out) {
  if (!r.Optional(key, out)) return;
  if (!(out >= 0.f && out <= 1.f)) r.Fail(key, "must be within 0..1");
}

// The first test rejects negatives and NaN, the second infinity. Zero is allowed.
void ReadNonNegative(JsonReader& r, const std::string& key, float& out) {
  if (!r.Optional(key, out)) return;
  if (!(out >= 0.f) || !std::isfinite(out)) r.Fail(key, "must be a number of at least 0");
}

// The keys common to controls. Each is optional, so a default changed in a control's constructor,
// such as the stick's navigable = false, holds unless the file sets it.
void ReadSelectable(Selectable& s, JsonReader& r) {
  r.Optional("interactable", s.interactable);
  r.Optional("navigable", s.navigable);
  r.Optional("touchRow", s.touchRow);
  if (r.Optional("touchSlop", s.touchSlop) && !(s.touchSlop.x >= 0.f && s.touchSlop.y >= 0.f && s.touchSlop.x < 1e4f && s.touchSlop.y < 1e4f))
    r.Fail("touchSlop", "must be two numbers from 0 to 10000");
  r.Optional("targetGraphic", s.targetGraphic);
  r.Object("colors", [&](JsonReader& c) {
    ReadColor(c, "normal", s.colors.normal);
    ReadColor(c, "highlighted", s.colors.highlighted);
    ReadColor(c, "pressed", s.colors.pressed);
    ReadColor(c, "disabled", s.colors.disabled);
    c.Finish();
  });
}

// Must stay in the order of TextAlign, because the index of the matched name is cast straight to
// the enum: "bottom" is entry 7, TextAlign::Bottom.
const std::vector<std::string> kAlignments = {"topLeft", "top", "topRight", "left", "center",
                                              "right", "bottomLeft", "bottom", "bottomRight"};

}  // namespace

void RegisterUiComponents(ComponentRegistry& registry) {
  registry.Register<RectTransform>("RectTransform", [](RectTransform& t, JsonReader& r, ContentDb&) {
    std::string preset;
    // The preset is applied before the single fields, so these can refine it: "anchor": "top" with
    // "pivot": [0.5, 0.5] keeps the anchors at (0.5, 1) but centres the pivot.
    if (r.Optional("anchor", preset) && !t.SetAnchorPreset(preset))
      r.Fail("anchor", "unknown anchor preset \"" + preset + "\" (topLeft, top, topRight, left, center, right, "
                       "bottomLeft, bottom, bottomRight, stretch)");
    r.Optional("anchorMin", t.anchorMin);
    r.Optional("anchorMax", t.anchorMax);
    r.Optional("pivot", t.pivot);
    r.Optional("anchoredPosition", t.anchoredPosition);
    r.Optional("sizeDelta", t.sizeDelta);
    r.Optional("safeArea", t.safeArea);
    r.Object("portrait", [&](JsonReader& p) {
      RectTransform::Portrait v;
      std::string upright;
      if (p.Optional("anchor", upright)) {
        // A scratch transform receives the preset, leaving the authored layout alone. Only its
        // anchors and pivot are taken over; copying its default size as well would override the
        // authored one in upright placement.
        RectTransform preset;
        if (!preset.SetAnchorPreset(upright))
          p.Fail("anchor", "unknown anchor preset \"" + upright + "\" (topLeft, top, topRight, left, center, right, "
                           "bottomLeft, bottom, bottomRight, stretch)");
        v.anchorMin = preset.anchorMin;
        v.anchorMax = preset.anchorMax;
        v.pivot = preset.pivot;
        // Stretching must also zero the offset and size here, or the authored values would be used
        // and a sizeDelta of 100 would make the node 100 units larger than its parent.
        if (upright == "stretch") v.anchoredPosition = v.sizeDelta = Vec2(0.f);
      }
      // Sets the optional only when the key is present. An absent key keeps the preset's value, or
      // stays empty and falls back to the authored field.
      const auto read = [&p](const char* key, std::optional<Vec2>& out) {
        Vec2 value;
        if (p.Optional(key, value)) out = value;
      };
      read("anchorMin", v.anchorMin);
      read("anchorMax", v.anchorMax);
      read("pivot", v.pivot);
      read("anchoredPosition", v.anchoredPosition);
      read("sizeDelta", v.sizeDelta);
      p.Finish();
      // Tests whether a field was given, not whether it differs: repeating an authored value
      // passes.
      if (!v.anchorMin && !v.anchorMax && !v.pivot && !v.anchoredPosition && !v.sizeDelta)
        p.FailHere("an upright placement that changes nothing (give anchor, anchorMin, anchorMax, pivot, "
                   "anchoredPosition or sizeDelta)");
      t.portrait = v;
    });
  });
  registry.Register<Canvas>("Canvas", [](Canvas& c, JsonReader& r, ContentDb&) {
    r.Optional("referenceResolution", c.referenceResolution);
    if (!(c.referenceResolution.x > 0 && c.referenceResolution.y > 0))
      r.Fail("referenceResolution", "both sides must be above 0");
    ReadUnit(r, "matchWidthOrHeight", c.matchWidthOrHeight);
    r.Optional("sortOrder", c.sortOrder);
  });
  registry.Register<PanelGroup>("PanelGroup", [](PanelGroup& g, JsonReader& r, ContentDb&) {
    ReadUnit(r, "alpha", g.alpha);
    r.Optional("interactable", g.interactable);
    r.Optional("blocksRaycasts", g.blocksRaycasts);
    r.Optional("navigation", g.navigation);
  });
  registry.Register<RectMask>("RectMask");
  registry.Register<DeviceVisibility>("DeviceVisibility", [](DeviceVisibility& d, JsonReader& r, ContentDb&) {
    // Without "show" the choice is index 0, touch, so a key name given without "show": "keys" is
    // refused below.
    d.forTouch = r.Enum("show", {"touch", "keys"}, 0) == 0;
    r.Optional("keyboard", d.keyboard);
    r.Optional("gamepad", d.gamepad);
    if (d.forTouch && (!d.keyboard.empty() || !d.gamepad.empty()))
      r.Fail("show", "key names are shown only for keys: \"show\": \"keys\"");
  });
  registry.Register<Image>("Image", [](Image& img, JsonReader& r, ContentDb&) {
    ReadColor(r, "color", img.color);
    // An empty name skips the lookup because it means a plain rect.
    if (r.Optional("icon", img.icon) && !img.icon.empty() && !UiIcons::Has(img.icon))
      r.Fail("icon", "unknown icon \"" + img.icon + "\"");
    // The names follow the order of ImageFill, whose values are the indices 0, 1 and 2.
    img.fillMethod = static_cast<ImageFill>(r.Enum("fillMethod", {"none", "horizontal", "vertical"}, 0));
    ReadUnit(r, "fillAmount", img.fillAmount);
    ReadNonNegative(r, "cornerRadius", img.cornerRadius);
    r.Optional("preserveAspect", img.preserveAspect);
    r.Optional("raycastTarget", img.raycastTarget);
  });
  registry.Register<Text>("Text", [](Text& t, JsonReader& r, ContentDb&) {
    std::string s;
    if (r.Optional("text", s)) t.SetText(s);
    ReadNonNegative(r, "fontSize", t.fontSize);
    ReadColor(r, "color", t.color);
    t.alignment = static_cast<TextAlign>(r.Enum("alignment", kAlignments, static_cast<int>(TextAlign::Center)));
    r.Optional("bold", t.bold);
    r.Optional("wrap", t.wrap);
    ReadNonNegative(r, "lineSpacing", t.lineSpacing);
    r.Optional("raycastTarget", t.raycastTarget);
  });
  registry.Register<LocalizedText>("LocalizedText", [](LocalizedText& l, JsonReader& r, ContentDb&) {
    std::string key;
    r.Required("entryKey", key);
    l.SetEntryKey(key);
  });
  registry.Register<Button>("Button", [](Button& b, JsonReader& r, ContentDb&) {
    ReadSelectable(b, r);
    ReadBindings(r, "onClick", b.onClick);
  });
  registry.Register<Toggle>("Toggle", [](Toggle& t, JsonReader& r, ContentDb&) {
    ReadSelectable(t, r);
    bool on = false;
    // Loading a state is not a change made by the player, so no listener is told.
    if (r.Optional("isOn", on)) t.SetIsOnWithoutNotify(on);
    r.Optional("graphic", t.graphic);
    ReadBindings(r, "onValueChanged", t.onValueChanged);
  });
  registry.Register<Slider>("Slider", [](Slider& s, JsonReader& r, ContentDb&) {
    ReadSelectable(s, r);
    r.Optional("minValue", s.minValue);
    r.Optional("maxValue", s.maxValue);
    // Checked even when neither key is given, and before the value is clamped to the range. Equal
    // ends are allowed.
    if (!std::isfinite(s.minValue) || !std::isfinite(s.maxValue) || s.maxValue < s.minValue)
      r.Fail("maxValue", "must be a number not below minValue");
    r.Optional("wholeNumbers", s.wholeNumbers);
    // A slider without "value" starts at the low end of its own range rather than at 0.
    float value = s.minValue;
    r.Optional("value", value);
    // Has to follow the range and wholeNumbers, as the value is clamped and rounded by them: with
    // 0..10, a value of 12 is held as 10, but before maxValue was read it would be cut to 1. The
    // fill and handle paths can come later because Awake sets the value again.
    s.SetValueWithoutNotify(value);
    r.Optional("fill", s.fill);
    r.Optional("handle", s.handle);
    ReadBindings(r, "onValueChanged", s.onValueChanged);
  });
  registry.Register<ScrollView>("ScrollView", [](ScrollView& s, JsonReader& r, ContentDb&) {
    // Only this one of the shared control keys is read, so navigable and targetGraphic keep what
    // the constructor chose: no focus and no tinted image.
    r.Optional("interactable", s.interactable);
    r.Optional("content", s.content);
    ReadNonNegative(r, "dragThreshold", s.dragThreshold);
  });
  registry.Register<OnScreenStick>("OnScreenStick", [](OnScreenStick& s, JsonReader& r, ContentDb&) {
    ReadSelectable(s, r);
    ReadNonNegative(r, "movementRange", s.movementRange);
    r.Optional("action", s.action);
    // Catches an explicit empty string; leaving the key out keeps "Move".
    if (s.action.empty()) r.Fail("action", "the action name is empty");
  });
}

}  // namespace engine
