// First-run hints for a player on touch: how to run, what the sanity meter is, when almond water
// can be drunk, how a vent is used. Each comes when the player first meets what it explains,
// one at a time, and is remembered in the profile once it has been seen. A hunt or the threat
// warning holds them back: a line of text is the last thing a hunted player needs to read.
// Keys and pad players have the controls card instead.
#include <algorithm>
#include <cmath>

#include "engine/core/localization.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/text.h"
#include "entities/entity.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "game_base/item_keys.h"
#include "game_base/layers.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"
#include "player/game_mechanics.h"
#include "player/input_manager.h"
#include "ui/ui_manager.h"

namespace quarnel {

namespace {

constexpr const char* kHintNode = "Hint";

struct HintText {
  const char* key;   // profile key, 1 once seen
  const char* text;  // string-table entry
};
// In the order of UIManager::FirstHint.
constexpr HintText kHints[] = {
    {keys::kHintRunShown, "hint_run"},
    {keys::kHintSanityShown, "hint_sanity"},
    {keys::kHintAlmondWaterShown, "hint_almond_water"},
    {keys::kHintVentShown, "hint_vent"},
};

constexpr double kHintSeconds = 7.0;         // on screen, counted while it may show
constexpr double kWalkBeforeRunHint = 8.0;   // seconds of walking without running
constexpr float kWalkingUnitsPerSecond = 1.f;
constexpr float kSanityHintFraction = 0.85f;  // of the maximum: a drop a player can see on the bar
constexpr float kVentHintUnits = 4.f;
constexpr float kVentHintDegrees = 35.f;      // off the view's centre

bool Shown(const engine::Prefs& prefs, UIManager::FirstHint h) { return prefs.GetInt(kHints[h].key) == 1; }

// A vent within a few units, inside the view and not behind a wall.
bool VentInView(engine::Scene& scene, const engine::Node& eye) {
  auto* physics = engine::PhysicsWorld::Of(scene);
  if (!physics) return false;
  const engine::Vec3 from = eye.position(), forward = eye.forward();
  std::vector<engine::Collider*> near;
  physics->CollidersInBounds(engine::Bounds::FromCenterExtents(from, engine::Vec3(kVentHintUnits)),
                             engine::Layers::Bit(layers::kEntrance), near);
  const float cosView = std::cos(kVentHintDegrees * 3.14159265f / 180.f);
  for (engine::Collider* c : near) {
    engine::Node& n = c->node();
    const bool vent = n.name() == item_keys::kVent || (n.parent() && n.parent()->name() == item_keys::kVent);
    if (!vent || !n.activeInHierarchy() || c->isTrigger()) continue;
    const engine::Vec3 to = n.position() - from;
    const float len = glm::length(to);
    if (len > kVentHintUnits || len < 1e-3f || glm::dot(to / len, forward) < cosView) continue;
    // The grille's own collider stands in front of its wall: a room hit well short of it is another wall.
    const auto wall = physics->Raycast(from, to / len, len, layers::kRoomMask);
    if (!wall || wall->distance > len - 0.6f) return true;
  }
  return false;
}

}  // namespace

const char* UIManager::FirstHintKey(FirstHint h) { return kHints[h].key; }

void UIManager::FirstHints(const engine::Input& in) {
  engine::Node* hint = playUI ? playUI->FindChild(kHintNode) : nullptr;
  GameMechanics* meters = GameMechanics::instance;
  if (!hint || !meters || !PlayState::current()) return;

  const bool inPlay = !PlayState::Paused() && transitionsRunning_ == 0 && time().timeScale > 0.f &&
                      controlsCardSince_ < 0 && playUI->activeInHierarchy();
  const bool onTouch = in.touchControlsWanted();
  if (!inPlay || !onTouch) {
    // Paused, the shown hint waits under the pause menu; a player who took up keys no longer needs it.
    if (!onTouch) HideHint(hint);
    hintLastPosition_.reset();
    return;
  }

  engine::Prefs& prefs = scene().prefs();
  auto offer = [&](FirstHint h) {
    if (hintQueued_[h] || Shown(prefs, h)) return;
    hintQueued_[h] = true;
    hintQueue_.push_back(h);
  };

  // ---- what the player meets
  if (player) {
    const engine::Vec3 at = player->position();
    const float dt = time().deltaTime;
    if (hintLastPosition_ && dt > 0.f) {
      const engine::Vec3 d = at - *hintLastPosition_;
      const bool moving = std::hypot(d.x, d.z) / dt > kWalkingUnitsPerSecond;
      // A player who found running by themselves needs no hint for it this game.
      if (meters->Running()) hintQueued_[kRunHint] = true;
      else if (moving) hintWalkSeconds_ += dt;
    }
    hintLastPosition_ = at;
  }
  if (hintWalkSeconds_ >= kWalkBeforeRunHint) offer(kRunHint);
  const float maximum = static_cast<float>(meters->SanityMaximum());
  const bool ownSanity = PlayState::CurrentLevel().differentSanityUsage;
  if (!ownSanity && maximum > 0.f && meters->sanity <= maximum * kSanityHintFraction) offer(kSanityHint);
  if (!ownSanity && meters->almondWater > 0 && meters->sanity <= meters->HalfSanity() && !meters->recover)
    offer(kAlmondWaterHint);
  if (!hintQueued_[kVentHint] && !Shown(prefs, kVentHint) && !meters->hidden && meters->cam &&
      VentInView(scene(), meters->cam->node()))
    offer(kVentHint);

  // ---- held back while something hunts the player, shown after
  const EntityManager* em = EntityManager::instance;
  const Entity* attacker = em ? em->attackingEntity.get() : nullptr;
  // A level whose crowd chases the player from start to end is one long hunt.
  const bool chased = PlayState::CurrentLevel().chaseSpeed > 0.f;
  if ((attacker && attacker->active) || threat > 0.f || chased) {
    if (hintShown_ >= 0) {
      // Put back first in line: it has not been read to its end.
      hintQueue_.push_front(static_cast<FirstHint>(hintShown_));
      HideHint(hint);
    }
    return;
  }

  if (hintShown_ >= 0) {
    hintShownFor_ += time().unscaledDeltaTime;
    if (hintShownFor_ >= kHintSeconds) HideHint(hint);
    return;
  }
  if (hintQueue_.empty()) return;
  const FirstHint next = hintQueue_.front();
  hintQueue_.pop_front();
  if (engine::Node* line = hint->FindChild("Text"))
    if (auto* t = line->GetComponent<engine::Text>()) t->SetText(scene().localization().Get(kHints[next].text));
  hint->SetActive(true);
  hintShown_ = next;
  hintShownFor_ = 0;
  prefs.SetInt(kHints[next].key, 1);
}

void UIManager::ForgetHintsOfGame() {
  // What was met but not seen comes again when it is met again, in a later game.
  hintQueue_.clear();
  hintQueued_ = {};
  hintWalkSeconds_ = 0;
  hintLastPosition_.reset();
  HideHint(playUI ? playUI->FindChild(kHintNode) : nullptr);
}

void UIManager::HideHint(engine::Node* hint) {
  if (hint && hint->activeSelf()) hint->SetActive(false);
  hintShown_ = -1;
  hintShownFor_ = 0;
}

}  // namespace quarnel
