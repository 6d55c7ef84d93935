/*
 * Ties the names content uses for the player's components to functions that fill their fields from
 * JSON. An absent key leaves the field's default, and a value out of range is reported under its
 * own key through JsonReader::Fail. The capsule type is registered only when the engine has not
 * already claimed its name, and the `walk` script command is installed in the same call.
 */
#include "player/player_components.h"

#include "engine/content/content_db.h"
#include "engine/physics/character_mover.h"
#include "engine/ui/ui_icons.h"
#include "player/game_mechanics.h"
#include "player/input_manager.h"
#include "player/player_movement.h"
#include "player/player_walker.h"

namespace quarnel {

using engine::JsonReader;

namespace {

// The negated comparison also refuses NaN, which `out <= 0` would let through. An absent key skips
// the check.
void ReadPositive(JsonReader& r, const char* key, float& out) {
  if (r.Optional(key, out) && !(out > 0.f)) r.Fail(key, "must be greater than 0");
}

}  // namespace

void RegisterPlayerComponents(engine::ContentDb& db) {
  auto& c = db.components();
  // The body's capsule; the engine has the mover but no content name for it yet.
  if (!c.Has("CharacterMover"))
    c.Register<engine::CharacterMover>("CharacterMover", [](engine::CharacterMover& m, JsonReader& r, engine::ContentDb&) {
      ReadPositive(r, "radius", m.radius);
      ReadPositive(r, "height", m.height);
      // Compares the final values, defaults included, so authoring only one of the two can fail
      // here: radius 0.5 needs a height of at least 1.
      if (m.height < 2.f * m.radius) r.Fail("height", "must be at least twice the radius");
      r.Optional("center", m.center);
      r.Optional("stepOffset", m.stepOffset);
      if (m.stepOffset < 0.f) r.Fail("stepOffset", "must not be negative");
      r.Optional("slopeLimit", m.slopeLimit);
      if (!(m.slopeLimit >= 0.f && m.slopeLimit <= 90.f)) r.Fail("slopeLimit", "must lie between 0 and 90 degrees");
      r.Optional("skinWidth", m.skinWidth);
      if (m.skinWidth < 0.f) r.Fail("skinWidth", "must not be negative");
    });
  c.Register<InputManager>("InputManager", [](InputManager& im, JsonReader& r, engine::ContentDb&) {
    ReadPositive(r, "mouseLookScale", im.mouseLookScale);
    ReadPositive(r, "padLookPixelsPerSecond", im.padLookPixelsPerSecond);
  });
  c.Register<PlayerMovement>("PlayerMovement", [](PlayerMovement& pm, JsonReader& r, engine::ContentDb&) {
    r.Optional("sensitivity", pm.sensitivity);
  });
  c.Register<GameMechanics>("GameMechanics", [](GameMechanics& gm, JsonReader& r, engine::ContentDb&) {
    // Without the key the component's icons stay as they are, unchecked.
    if (!r.Optional("interactionIcons", gm.interactionIcons)) return;
    if (gm.interactionIcons.size() < 4)
      r.Fail("interactionIcons", "needs four icons: item, locked entrance, open entrance, hiding place");
    for (const std::string& icon : gm.interactionIcons)
      if (!engine::UiIcons::Has(icon)) r.Fail("interactionIcons", "no UI icon named \"" + icon + "\"");
  });
  InstallWalkCommand();
}

}  // namespace quarnel
