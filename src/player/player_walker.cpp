#include "player/player_walker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/physics_world.h"
#include "game_base/play_state.h"
#include "game_base/layers.h"
#include "game_base/scene_names.h"
#include "player/player_movement.h"

namespace quarnel {

using engine::Node;
using engine::Vec3;

namespace {

// The stick's offset that already gives full walking speed (the input is scaled by 4).
constexpr float kFullStick = 0.25f;
// Corners nearer than this are taken as passed.
constexpr float kCornerUnits = 0.15f;

struct Body {
  Vec3 feet, head;
};

Body BodyOf(const Node& player) {
  const Vec3 p = player.position();
  if (auto* cc = player.GetComponent<engine::CharacterMover>()) {
    const Vec3 c = p + player.rotation() * cc->center;
    const float half = cc->height * 0.5f;
    return {c - Vec3(0, half + cc->skinWidth, 0), c + Vec3(0, half, 0)};
  }
  return {p - Vec3(0, 1, 0), p + Vec3(0, 1, 0)};
}

float Flat(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

std::string Format(const Vec3& v) {
  char b[96];
  std::snprintf(b, sizeof b, "[%.2f, %.2f, %.2f]", v.x, v.y, v.z);
  return b;
}

}  // namespace

Node* PlayerWalker::Player() const {
  return PlayerMovement::instance ? &PlayerMovement::instance->node() : scene_.Find(scene_paths::kPlayer);
}

float PlayerWalker::DistanceTo(const Vec3& target) const {
  const Node* player = Player();
  if (!player) return INFINITY;
  const Body b = BodyOf(*player);
  const float y = std::clamp(target.y, b.feet.y, b.head.y);
  return glm::length(target - Vec3(b.feet.x, y, b.feet.z));
}

std::string PlayerWalker::Whereabouts() const {
  const Node* player = Player();
  if (!player) return "no player";
  std::string where = "at " + Format(player->position());
  if (auto* physics = engine::PhysicsWorld::Of(scene_)) {
    auto hit = physics->Raycast(player->position(), Vec3(0, -1, 0), 3.f, layers::kRoomMask);
    if (hit && hit->node && hit->node->parent() && hit->node->parent()->parent())
      where += " in " + hit->node->parent()->parent()->Path();
    else
      where += " over no room's floor";
  }
  return where;
}

void PlayerWalker::Release() {
  if (!holding_) return;
  if (auto* input = engine::Input::Of(scene_)) input->SetActionSource("Move", kInputSource, engine::Vec2(0.f));
  holding_ = false;
}

bool PlayerWalker::Steer(const Vec3& target) {
  Node* player = Player();
  auto* input = engine::Input::Of(scene_);
  if (!player || !input) return false;
  if (DistanceTo(target) <= kReachedUnits) {
    Release();
    return true;
  }
  const Body body = BodyOf(*player);
  // Plan again every frame: the mesh changes as rooms come and go, and a planned corner may
  // have been passed by sliding along a wall.
  Vec3 next = target;
  auto* nav = engine::NavMeshWorld::Of(scene_);
  bool planned = nav && nav->CalculatePath(body.feet, target, engine::kNavAllAreas, path_);
  // Tiles of rooms that have just appeared are still being built: without them the path ends
  // short of the target or leads the wrong way (into another room, which the maze then makes
  // current). The bot waits for the mesh rather than walking on a guess; a script may run
  // frames faster than the builders keep up with.
  if (nav && (!planned || !path_.complete) && !nav->isUpToDate()) {
    nav->Flush();
    planned = nav->CalculatePath(body.feet, target, engine::kNavAllAreas, path_);
  }
  if (planned) {
    for (const Vec3& c : path_.corners)
      if (Flat(c - body.feet) > kCornerUnits) {
        next = c;
        break;
      }
  }
  Vec3 to = next - body.feet;
  to.y = 0.f;
  const float len = Flat(to);
  if (len < 1e-4f) {
    input->SetActionSource("Move", kInputSource, engine::Vec2(0.f));
    holding_ = true;
    return false;
  }
  // Face the way, then push the stick straight ahead; slow down over the last stretch so the
  // player does not overshoot the target by a frame's step.
  player->SetRotation(engine::EulerDegrees(Vec3(0, glm::degrees(std::atan2(to.x, to.z)), 0)));
  const float toTarget = Flat(target - body.feet);
  const float push = toTarget < 0.6f ? kFullStick * std::max(0.2f, toTarget / 0.6f) : kFullStick;
  input->SetActionSource("Move", kInputSource, engine::Vec2(0.f, push));
  holding_ = true;
  return false;
}

void InstallWalkCommand() {
  engine::ScriptExtensions::AddCommand("walk", [](engine::ScriptContext& ctx, const std::vector<engine::ScriptWord>& a) {
    double limit = 60.0;
    if (a.size() == 3 && a[1].text == "within") {
      if (!engine::ParseScriptNumber(a[2].text, 0, engine::kMaxScriptSeconds, limit) || !(limit > 0.0))
        return engine::ScriptOutcome::Bad("within takes a positive number of seconds up to " +
                                          std::to_string(static_cast<int>(engine::kMaxScriptSeconds)));
    } else if (a.size() != 1) {
      return engine::ScriptOutcome::Bad("takes TARGET [within S]");
    }
    const nlohmann::json value = ctx.valueOf ? ctx.valueOf(a[0]) : nlohmann::json(a[0].text);
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() || !value[2].is_number())
      return engine::ScriptOutcome::Bad("TARGET must be a position: a JSON array of three numbers or a path to one (got " +
                                        value.dump() + ")");
    const Vec3 target(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
    engine::Scene& scene = ctx.app.scene();
    PlayerMovement* pm = PlayerMovement::instance;
    if (!pm) return engine::ScriptOutcome::Fail("the scene has no player");
    if (PlayState::Paused())
      return engine::ScriptOutcome::Fail("the game is paused: the player cannot walk");
    if (pm->hidden) return engine::ScriptOutcome::Fail("the player is hidden: leave the hiding place first");

    PlayerWalker walker(scene);
    const double start = scene.time().gameTime;
    const double realStart = scene.time().realTime;
    const nlohmann::json shown = a[0].quoted || value.dump() != a[0].text ? nlohmann::json(a[0].text) : value;
    while (!walker.Steer(target)) {
      const double spent = scene.time().gameTime - start;
      // Game time stands still while paused; real time bounds the wait then.
      if (spent > limit || scene.time().realTime - realStart > limit * 4 + 10)
        return engine::ScriptOutcome::Fail("did not reach " + Format(target) + " within " + std::to_string(limit) +
                                           " s: stuck " + walker.Whereabouts() + ", " +
                                           std::to_string(walker.DistanceTo(target)) + " units from it");
      ctx.runFrame();
      if (ctx.app.quitting()) return engine::ScriptOutcome::Ok();
    }
    const Vec3 p = pm->node().position();
    ctx.print({{"walk", shown}, {"reached", {p.x, p.y, p.z}}, {"seconds", scene.time().gameTime - start}});
    return engine::ScriptOutcome::Ok();
  });
}

}  // namespace quarnel
