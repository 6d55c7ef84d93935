#include "diagnostics/player_scripting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game_base/scene_names.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"
#include "world/world_generator.h"
#include "game_base/layers.h"

namespace quarnel {

using engine::Node;
using engine::Vec3;

namespace {

void CollectNamed(Node* n, const std::string& name, std::vector<Node*>& out) {
  if (!n->activeInHierarchy() || n->pendingDestroy()) return;
  if (n->name() == name) out.push_back(n);
  for (Node* c : n->children()) CollectNamed(c, name, out);
}

// The node the interaction ray has to meet for `target`: the nearest node at or above it
// with a collider (an item is used through the furniture it lies on).
Node* RayTarget(Node* target) {
  for (Node* n = target; n; n = n->parent())
    if (auto* c = n->GetComponent<engine::Collider>(); c && c->inWorld()) return n;
  return nullptr;
}

// Height of the body's centre above the floor it stands on.
float StandHeight(const Node& player) {
  if (auto* cc = player.GetComponent<engine::CharacterMover>()) return cc->height * 0.5f - cc->center.y + cc->skinWidth;
  return 1.f;
}

// The placed room a node belongs to: its ancestor right under "Rooms".
const Node* RoomOf(const Node* n) {
  for (; n && n->parent(); n = n->parent())
    if (n->parent()->name() == scene_paths::kRooms && !n->parent()->parent()) return n;
  return nullptr;
}

float FloorBelow(engine::PhysicsWorld& physics, Vec3 from, float fallback) {
  auto hit = physics.Raycast(from, Vec3(0, -1, 0), 6.f, layers::kRoomMask);
  return hit ? hit->point.y : fallback;
}

}  // namespace

Node* NearestLiveNode(engine::Scene& scene, const std::string& name) {
  Node* rooms = scene.Find(scene_paths::kRooms);
  Node* player = PlayerMovement::instance ? &PlayerMovement::instance->node() : scene.Find(scene_paths::kPlayer);
  if (!rooms || !player) return nullptr;
  std::vector<Node*> found;
  CollectNamed(rooms, name, found);
  Node* best = nullptr;
  float bestDistance = 0.f;
  for (Node* n : found) {
    const float d = glm::length(n->position() - player->position());
    if (!best || d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  return best;
}

bool AimPlayerAt(engine::Scene& scene, Node& target, std::string* why) {
  auto fail = [why](std::string m) {
    if (why) *why = std::move(m);
    return false;
  };
  PlayerMovement* pm = PlayerMovement::instance;
  auto* physics = engine::PhysicsWorld::Of(scene);
  if (!pm || !physics) return fail("the scene has no player or no physics");
  Node& player = pm->node();
  Node* eye = pm->cam.get() ? pm->cam.get() : player.FindChild(below::kPlayerCamera);
  if (!eye) return fail("the player has no camera");
  Node* hitNode = RayTarget(&target);
  if (!hitNode) return fail(target.Path() + " has no collider in the world to aim at");
  physics->SyncTransforms();

  const auto* collider = hitNode->GetComponent<engine::Collider>();
  const engine::Bounds box = collider->worldBounds();
  // Items are aimed at where they lie; furniture and doors a little below their top, so a
  // standing eye can reach low vents without tilting past the limit.
  Vec3 aim = &target == hitNode ? box.center() : target.position();
  if (&target == hitNode) aim.y = std::max(box.center().y, box.max.y - 0.08f);
  const float standHeight = StandHeight(player);
  const float eyeAbove = eye->localPosition().y;
  const float floorY = FloorBelow(*physics, Vec3(aim.x, aim.y + 0.2f, aim.z), box.min.y);
  const auto* mover = player.GetComponent<engine::CharacterMover>();
  const float radius = mover ? mover->radius : 0.4f;
  const engine::LayerMask solid = layers::kSolidMask;
  const engine::LayerMask rayMask = layers::kInteractionMask;

  const Vec3 savedPos = player.position();
  const engine::Quat savedRot = player.rotation();
  const float savedTilt = pm->xRotation;
  const Vec3 facing = glm::length(Vec3(hitNode->forward().x, 0, hitNode->forward().z)) > 1e-3f
                          ? glm::normalize(Vec3(hitNode->forward().x, 0, hitNode->forward().z))
                          : Vec3(0, 0, 1);
  // Stand in front first, then all around; near first, as far as the ray reaches.
  for (int turn = 0; turn < 8; ++turn) {
    const float a = glm::radians(45.f * static_cast<float>((turn + 1) / 2) * (turn % 2 ? 1.f : -1.f));
    const Vec3 dir(facing.x * std::cos(a) + facing.z * std::sin(a), 0.f, -facing.x * std::sin(a) + facing.z * std::cos(a));
    for (float away = 0.45f; away <= 1.3f; away += 0.05f) {
      const Vec3 feet(aim.x + dir.x * away, floorY, aim.z + dir.z * away);
      const Vec3 centre = feet + Vec3(0, standHeight, 0);
      std::vector<engine::Collider*> in;
      const engine::Bounds body{centre - Vec3(radius, standHeight - 0.1f, radius),
                                centre + Vec3(radius, standHeight - 0.1f, radius)};
      physics->CollidersInBounds(body, solid, in, engine::QueryTriggers::Ignore);
      in.erase(std::remove_if(in.begin(), in.end(), [&](engine::Collider* c) { return &c->node() == &player; }), in.end());
      if (!in.empty()) continue;
      // Standing on another room's floor would make that room the current one, and the
      // target's room could be hidden before the ray looks; where two rooms' floors overlap,
      // either may win.
      const auto floors = physics->RaycastAll(centre, Vec3(0, -1, 0), 3.f, layers::kRoomMask);
      bool ownFloor = !floors.empty();
      for (const auto& f : floors)
        if (f.distance < floors.front().distance + 0.05f && RoomOf(f.node) != RoomOf(&target)) ownFloor = false;
      if (!ownFloor) continue;
      const Vec3 eyePos = centre + Vec3(0, eyeAbove, 0);
      const Vec3 to = aim - eyePos;
      const float flat = glm::length(Vec3(to.x, 0, to.z));
      const float yaw = glm::degrees(std::atan2(to.x, to.z));
      const float tilt = glm::degrees(std::atan2(-to.y, flat));
      if (std::fabs(tilt) > PlayerMovement::kTiltLimit - 0.5f) continue;
      if (glm::length(to) > GameMechanics::kRayUnits - 0.05f) break;
      player.SetPositionAndRotation(centre, engine::EulerDegrees(Vec3(0, yaw, 0)));
      pm->xRotation = tilt;
      eye->SetLocalRotation(engine::EulerDegrees(Vec3(tilt, 0, 0)));
      physics->SyncTransforms();
      auto hit = physics->Raycast(eye->position(), eye->forward(), GameMechanics::kRayUnits, rayMask);
      if (hit && hit->node == hitNode) {
        pm->lastPlayerPos = centre;  // a placement, not a movement
        return true;
      }
    }
  }
  player.SetPositionAndRotation(savedPos, savedRot);
  pm->xRotation = savedTilt;
  eye->SetLocalRotation(engine::EulerDegrees(Vec3(savedTilt, 0, 0)));
  return fail("no standing spot lets the interaction ray reach " + target.Path());
}

int ExploreFor(engine::Scene& scene, const std::string& name, int maxRooms, const std::function<void()>& runFrame,
               Node*& found) {
  found = NearestLiveNode(scene, name);
  WorldGenerator* wg = WorldGenerator::instance;
  PlayerMovement* pm = PlayerMovement::instance;
  auto* physics = engine::PhysicsWorld::Of(scene);
  if (!wg || !pm || !physics) return 0;
  // Each step goes to the neighbour entered longest ago (never entered counts as longest), so
  // the walk keeps reaching rooms whose far sides are not built yet instead of pacing between two.
  std::map<Node*, int> lastVisit;
  int entered = 0;
  while (!found && entered < maxRooms && wg->currentRoom) {
    lastVisit[wg->currentRoom->transform.get()] = entered + 1;
    Node* next = nullptr;
    int nextVisit = 0;
    for (auto& s : wg->currentRoom->surroundingRooms) {
      if (!s || !s->activeInHierarchy()) continue;
      auto it = lastVisit.find(s.get());
      const int visit = it == lastVisit.end() ? 0 : it->second;
      if (!next || visit < nextVisit) {
        next = s.get();
        nextVisit = visit;
      }
    }
    Node* spawn = next && next->child(0) ? next->child(0)->FindChild(template_names::kSpawnpoint) : nullptr;
    if (!spawn) break;
    const Vec3 centre = spawn->position() + Vec3(0, StandHeight(pm->node()), 0);
    pm->node().SetPosition(centre);
    pm->lastPlayerPos = centre;
    physics->SyncTransforms();
    // Half a second in each room, about a brisk walk: rooms left behind are destroyed a few
    // seconds after they are retired, and only then are their doorways built anew.
    for (int i = 0; i < 30; ++i) runFrame();
    ++entered;
    found = NearestLiveNode(scene, name);
  }
  return entered;
}

void InstallPlayerScripting() {
  engine::ScriptExtensions::AddCommand("aim", [](engine::ScriptContext& ctx, const std::vector<engine::ScriptWord>& a) {
    int explore = 0;
    if (a.size() == 3 && a[1].text == "explore") {
      const std::string& s = a[2].text;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), explore);
      if (ec != std::errc() || end != s.data() + s.size() || explore < 0)
        return engine::ScriptOutcome::Bad("explore takes a room count");
    } else if (a.size() != 1) {
      return engine::ScriptOutcome::Bad("takes NAME [explore N]");
    }
    engine::Scene& scene = ctx.app.scene();
    if (PlayerMovement::instance && PlayerMovement::instance->hidden)
      return engine::ScriptOutcome::Fail("the player is hidden: leave the hiding place first");
    Node* target = nullptr;
    const int rooms = ExploreFor(scene, a[0].text, explore, ctx.runFrame, target);
    if (!target) return engine::ScriptOutcome::Fail("no live node named " + a[0].text + " in the maze");
    std::string why;
    if (!AimPlayerAt(scene, *target, &why)) return engine::ScriptOutcome::Fail(why);
    ctx.print({{"aim", a[0].text}, {"target", target->Path()}, {"rooms", rooms}});
    return engine::ScriptOutcome::Ok();
  });
}

}  // namespace quarnel
