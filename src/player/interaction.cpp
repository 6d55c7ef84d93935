// The player's hands: what the camera aims at, the prompt that names it, and using it.
#include <cmath>
#include <optional>

#include "engine/core/layers.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game_base/item_keys.h"
#include "game_base/applied_options.h"
#include "game_base/game_events.h"
#include "game_base/localized_text.h"
#include "game_base/profile_keys.h"
#include "game_base/screens.h"
#include "game_base/sound_player.h"
#include "game_base/scene_names.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"
#include "game_base/layers.h"

namespace quarnel {

using engine::Node;
using engine::Vec3;

namespace {

using item_keys::kBattery;
using item_keys::kFlashlight;
using item_keys::kKey;
constexpr const char* kAlmond = item_keys::kAlmondWater;
constexpr const char* kGalactic = item_keys::kGalacticSlushie;

// Children not already on their way out: a picked item leaves its holder only at the end of
// the frame, and a second physics step in the same frame must not see it again.
std::vector<Node*> LiveChildren(const Node* n) {
  std::vector<Node*> out;
  if (n)
    for (Node* c : n->children())
      if (!c->pendingDestroy()) out.push_back(c);
  return out;
}

struct Layer {
  int room = layers::kRoom;
  int object = layers::kObject;
  int entrance = layers::kEntrance;
  int trigger = layers::kTriggerCollider;
};
constexpr Layer kLayers;
const Layer& Layers() { return kLayers; }

// An entrance a player stands in front of and looks towards, though the ray misses it: a vent's
// grille sits at the floor, below the steepest look from close by, and the ray reaches it only
// in a thin band half a step back. In front means within `kEntranceReachUnits` of its face,
// beside it by at most half its width and a margin; looking towards it means the view passes
// within `kEntranceLookDegrees` of some point of its face.
constexpr float kEntranceReachUnits = 1.3f;
constexpr float kEntranceSideMarginUnits = 0.25f;
constexpr float kEntranceLookDegrees = 30.f;
constexpr int kFaceSamples = 5;  // points across and up the face, each way

Node* EntranceInView(engine::PhysicsWorld& physics, const Vec3& eye, const Vec3& forward) {
  std::vector<engine::Collider*> near;
  physics.CollidersInBounds(engine::Bounds::FromCenterExtents(eye, Vec3(kEntranceReachUnits + 1.f)),
                            engine::Layers::Bit(layers::kEntrance), near);
  const float cosLook = std::cos(kEntranceLookDegrees * 3.14159265f / 180.f);
  Node* best = nullptr;
  float bestCos = cosLook;
  for (engine::Collider* c : near) {
    auto* box = dynamic_cast<engine::BoxCollider*>(c);
    if (!box || box->isTrigger() || !box->node().activeInHierarchy()) continue;
    Node& n = box->node();
    // The door faces its local +z into the room.
    const Vec3 local = n.InverseTransformPoint(eye);
    const Vec3 half = box->size() * 0.5f;
    const float face = box->center().z + half.z;
    const float ahead = local.z - face;
    if (ahead < 0.f || ahead > kEntranceReachUnits) continue;
    if (std::abs(local.x - box->center().x) > half.x + kEntranceSideMarginUnits) continue;
    for (int i = 0; i < kFaceSamples; ++i)
      for (int j = 0; j < kFaceSamples; ++j) {
        const float u = static_cast<float>(i) / (kFaceSamples - 1), v = static_cast<float>(j) / (kFaceSamples - 1);
        const Vec3 point = n.TransformPoint(box->center() + Vec3((2.f * u - 1.f) * half.x, (2.f * v - 1.f) * half.y, half.z));
        const Vec3 to = point - eye;
        const float len = glm::length(to);
        if (len < 1e-4f) continue;
        const float cosAngle = glm::dot(to / len, forward);
        if (cosAngle > bestCos) {
          bestCos = cosAngle;
          best = &n;
        }
      }
  }
  return best;
}

}  // namespace

// ---- the prompt

bool GameMechanics::promptShown() const { return uiAct && uiAct->activeSelf(); }

void GameMechanics::HidePrompt() {
  if (uiAct) uiAct->SetActive(false);
}

void GameMechanics::ShowPrompt(const std::string& label, int icon) {
  Node* prompt = uiAct.get();
  if (!prompt) return;
  if (Node* image = prompt->FindChild(below::kPromptImage))
    if (auto* img = image->GetComponent<engine::Image>(); img && icon >= 0 && icon < static_cast<int>(interactionIcons.size()))
      img->icon = interactionIcons[icon];
  SetLocalizedText(prompt->FindChild(below::kPromptText), label, std::nullopt);
  prompt->SetActive(true);
}

// ---- aiming, every physics step

void GameMechanics::InteractionRay() {
  const Layer& L = Layers();
  std::optional<engine::RaycastHit> hit;
  Node* eye = cam ? &cam->node() : nullptr;
  if (!hidden && eye)
    if (auto* physics = engine::PhysicsWorld::Of(scene())) {
      hit = physics->Raycast(eye->position(), eye->forward(), kRayUnits, layers::kInteractionMask);
      if (!hit || !hit->node || hit->node->layer() == L.room)
        if (Node* entrance = EntranceInView(*physics, eye->position(), eye->forward())) {
          engine::RaycastHit seen;
          seen.node = entrance;
          seen.point = entrance->position();
          seen.distance = glm::length(entrance->position() - eye->position());
          hit = seen;
        }
    }

  auto lookAway = [this] {
    if (!promptShown()) return;
    HidePrompt();
    // While hidden the target, the hiding place, stays.
    if (!hidden) interactionObject = nullptr;
  };
  if (hidden || !hit || !hit->node) {
    lookAway();
    return;
  }
  Node* h = hit->node;
  if (Node* text = uiAct ? uiAct->FindChild(below::kPromptText) : nullptr)
    if (auto* t = text->GetComponent<engine::Text>()) {
      const float x = h->CompareTag("Locked") ? 0.5f : 1.f;
      t->color = engine::Color(1.f, x, x, 0.55f);
    }
  const int layer = h->layer();
  if (layer == L.room) {
    lookAway();
    return;
  }
  if (layer == L.trigger) {
    if (hit->distance <= kTriggerReachUnits) {
      // Switched off first, so the transition starts only once.
      h->SetActive(false);
      LevelTransition("Level 0.7", false);
    }
    return;
  }
  if (h == interactionObject.get()) return;
  if (layer == L.entrance) {
    ShowPrompt(h->name(), h->CompareTag("Locked") ? 1 : 2);
  } else if (layer == L.object) {
    if (h->CompareTag("Hiding")) {
      ShowPrompt(item_keys::kLocker, 3);
    } else {
      const std::vector<Node*> items = LiveChildren(h->FindChild(template_names::kItem));
      if (!items.empty()) ShowPrompt(items.front()->name(), 0);
    }
  }
  if (layer == L.entrance || layer == L.object) interactionObject = h;
}

// ---- using

void GameMechanics::Interact() {
  Node* target = interactionObject.get();
  if (!target) return;
  const Layer& L = Layers();
  const int layer = target->layer();
  if (layer == L.object) {
    if (target->CompareTag("Hiding")) {
      Hide(false);
      return;
    }
    const std::vector<Node*> items = LiveChildren(target->FindChild(template_names::kItem));
    if (items.size() == 1) PickUp(items.front());
    return;
  }
  if (layer != L.entrance) return;
  if (!target->CompareTag("Locked")) {
    const std::string name = target->name();
    if (name == item_keys::kVent) LevelTransition("Level 0.1", false);
    else if (name == item_keys::kBlackDoor) LevelTransition("Level 0.7", true);
    else if (name == item_keys::kDoorRestart) LevelTransition("Level 0", true);
    game_events::Publish(game_events::EntranceUsed{name});
    return;
  }
  if (keys > 0) {
    --keys;
    target->SetTag("Unlocked");
    interactionObject = nullptr;
    SoundPlayer::Play(sound_names::kUnlock, 0.f);
    UpdateUI(kKey, false);
  }
}

void GameMechanics::PickUp(Node* item) {
  const std::string n = item->name();
  game_events::Publish(game_events::ItemFound{n});
  const bool secondFlashlight = n == kFlashlight && flashlight;
  if (n == kAlmond) {
    ++almondWater;
  } else if (n == kBattery || secondFlashlight) {
    ++batteries;  // a second flashlight counts as a battery
  } else if (n == kKey) {
    ++keys;
  } else if (n == kGalactic) {
    galacticSlushies = AddSaturated(galacticSlushies, 1);
    engine::Prefs& prefs = scene().prefs();
    prefs.SetInt(keys::kGalacticSlushie, AddSaturated(prefs.GetInt(keys::kGalacticSlushie), 1));
  }
  if (secondFlashlight) game_events::Publish(game_events::ItemFound{kBattery});
  UpdateUI(secondFlashlight ? kBattery : n, false);
  SoundPlayer::Play(n, 0.f);
  item->SetActive(false);
  scene().Destroy(item);
  HidePrompt();
  interactionObject = nullptr;
}

void GameMechanics::InteractWithItem(std::string itemName) {
  if (itemName == kAlmond && almondWater > 0) {
    StartRoutine(Recover(SanityMaximum() / 2));
    --almondWater;
    UpdateUI(kAlmond, false);
    if (Node* drink = Status(below::kDrinkButton)) drink->SetActive(false);
    game_events::Publish(game_events::ItemUsed{itemName});
  } else if (itemName == kFlashlight) {
    // An empty battery switches it off again at the next step.
    if (auto* light = flashlightComponent.get()) light->SetEnabled(!light->enabled());
  }
}

void GameMechanics::LevelTransition(const std::string& levelName, bool doorSound) {
  if (Screens* screens = Screens::current()) StartRoutine(screens->LevelTransition(levelName, doorSound));
}

// ---- hiding

void GameMechanics::Hide(bool startNewGame) {
  hidden = startNewGame ? false : !hidden;
  PlayerMovement* pm = PlayerMovement::instance;
  if (pm) pm->hidden = hidden;

  engine::Scene& s = scene();
  if (Node* stick = s.Find(scene_paths::kPlayStickParent)) stick->SetActive(!hidden);
  if (Node* leave = s.Find(scene_paths::kPlayHideButton)) leave->SetActive(hidden);
  // Inside, the door's back with its vent slits frames the view out.
  if (Node* inside = s.Find(scene_paths::kPlayLockerView)) inside->SetActive(hidden);
  if (Node* run = s.Find(scene_paths::kPlayRunButton)) {
    run->SetActive(!hidden && s.prefs().GetInt(keys::kSettingsRunButton) == 1);
  }
  if (auto* camera = cam.get()) camera->fieldOfView = hidden ? kHiddenFieldOfView : AppliedOptions::Now().fov;

  if (!startNewGame) {
    SoundPlayer::Play(sound_names::kLocker, 0.f);
    if (auto* camera = cam.get()) camera->node().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
    if (pm) pm->xRotation = 0.f;
    Node* player = pm ? &pm->node() : s.Find(scene_paths::kPlayer);
    Node* place = interactionObject.get();
    if (player && place) {
      const Vec3 p = place->position();
      const Vec3 f = place->forward();
      const Vec3 up(0.f, 1.f, 0.f);
      player->SetPosition(hidden ? p + 0.25f * f + 1.2f * up : p + 1.5f * f + 1.f * up);
    }
    if (player) {
      // Entering, the player faced the locker to use it and turns about to look out of it.
      // Leaving, a second about-turn would face the locker again (or wherever the body turned
      // inside), so the player steps out facing away from it, along its forward axis.
      // In a narrow hall straight out is the wall a step away: of the headings in front of the
      // locker, the one that sees farthest before a wall (straight out on a tie) looks into
      // the room.
      float heading = engine::ToEulerDegrees(player->rotation()).y - 180.f;
      if (!hidden && place) {
        const Vec3 f = place->forward();
        if (f.x * f.x + f.z * f.z > 1e-8f) heading = glm::degrees(std::atan2(f.x, f.z));
        if (auto* physics = engine::PhysicsWorld::Of(s)) {
          constexpr float kSightUnits = 12.f, kBetterUnits = 1.f;
          const Vec3 eye = player->position() + Vec3(0.f, 0.6f, 0.f);
          auto clear = [&](float h) {
            const Vec3 dir(std::sin(glm::radians(h)), 0.f, std::cos(glm::radians(h)));
            auto hit = physics->Raycast(eye, dir, kSightUnits, layers::kRoomMask);
            return hit ? hit->distance : kSightUnits;
          };
          const float out = heading;
          float best = clear(out);
          for (float off : {30.f, -30.f, 60.f, -60.f, 90.f, -90.f}) {
            const float d = clear(out + off);
            if (d > best + kBetterUnits) {
              best = d;
              heading = out + off;
            }
          }
        }
      }
      player->SetRotation(engine::EulerDegrees(Vec3(0.f, heading, 0.f)));
    }
  }
  if (!hidden) interactionObject = nullptr;
}

}  // namespace quarnel
