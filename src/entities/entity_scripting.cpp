/*
 * Gives scripts a "spawn" command and access to the fields of entities. The command turns its
 * words into a position and an optional yaw, and SpawnEntityAt then looks up the template, finds
 * the room below with RoomUnder, clones the template and hands the clone to the EntityManager.
 * Field reads and writes go through the list that the entity's own Inspect fills, except "held",
 * which Hold applies to the entity, its agent and its animator together. Failures travel back as
 * text for the script.
 */
#include "entities/entity_scripting.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"
#include "engine/content/content_db.h"
#include "engine/content/content_error.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics_world.h"
#include "engine/render/animator.h"
#include "entities/entity.h"
#include "entities/entity_manager.h"
#include "game_base/layers.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Node;
using engine::Vec3;

namespace {

std::string Describe(const Vec3& p) {
  return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
}

// The path of a child of "Entities" by index: clones share their template's name.
std::string IndexedPath(const Node& n) {
  if (!n.parent()) return n.Path();
  return n.parent()->Path() + "/#" + std::to_string(n.siblingIndex());
}

// A script's hold on a creature, so it can be pictured at rest or walking wherever it stands:
// "held" set to a speed (units per second, 0 at rest) stops the entity's own frame and its agent
// where they are, shows its body and has the animator move at that speed in place; a negative
// speed lets it go on from where it stood. Nothing of this is reachable from play.
constexpr const char* kHeld = "held";

// Both checks come before the first change, so a refused value leaves the creature as it was.
bool Hold(Node& n, Entity& e, const nlohmann::json& value, std::string& error) {
  engine::Animator* a = n.GetComponent<engine::Animator>();
  // There is no lower bound, since a negative number of whatever size means release.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() > 100.0) {
    error = "Entity.held takes a speed in units per second up to 100 (0 at rest, negative to let go), got " + value.dump();
    return false;
  }
  if (!a) {
    error = n.Path() + " has no Animator to hold";
    return false;
  }
  // Zero counts as a hold: 2.5 stores a held speed of 2.5, 0 stores 0, and -7 releases and stores
  // -1.
  const float speed = value.get<float>();
  const bool hold = speed >= 0.f;
  e.SetEnabled(!hold);
  // Its routines would go on choosing paths and biting: they end, and a release starts afresh.
  if (hold) e.StopAllRoutines();
  // The agent is optional, unlike the animator: a creature without one can still be held.
  if (auto* agent = n.GetComponent<engine::NavAgent>()) agent->isStopped = hold;
  a->heldSpeed = hold ? speed : -1.f;
  // Only a hold touches the body and the animator's enabled state; a release leaves both as they
  // are.
  if (hold) {
    if (Node* model = n.FindChild(template_names::kModel)) model->SetActive(true);
    a->SetEnabled(true);
  }
  return true;
}

}  // namespace

// The ray starts 0.25 above the point and is 3.25 long, so it reaches 3 units below it: for a
// point at height 5, floors from 5.25 down to 2 count. Null when the scene has no physics world or
// no rooms node, or when nothing suitable is hit.
Node* RoomUnder(engine::Scene& scene, const Vec3& point) {
  auto* physics = engine::PhysicsWorld::Of(scene);
  Node* rooms = scene.Find(scene_paths::kRooms);
  if (!physics || !rooms) return nullptr;
  // From a little above, so a point on the floor itself still finds it.
  auto hit = physics->Raycast(point + Vec3(0, 0.25f, 0), Vec3(0, -1, 0), 3.25f, layers::kRoomMask);
  // The room is taken as the grandparent of the node that was hit, and it counts only as a direct
  // child of the rooms node. A floor collider nested at another depth therefore finds no room.
  if (!hit || !hit->node || !hit->node->parent()) return nullptr;
  Node* room = hit->node->parent()->parent();
  return room && room->parent() == rooms ? room : nullptr;
}

// Every check runs before Instantiate, so a failure leaves no clone behind in the scene.
Node* SpawnEntityAt(engine::Scene& scene, engine::ContentDb& content, const std::string& templateId, const Vec3& position,
                    std::optional<float> yawDegrees, std::string* why) {
  auto fail = [why](std::string m) -> Node* {
    if (why) *why = std::move(m);
    return nullptr;
  };
  std::shared_ptr<const Node> tmpl;
  // A failed lookup can show as an exception or as null; both end as a reason in `why`.
  try {
    tmpl = content.Find<Node>(templateId);
  } catch (const engine::ContentError& e) {
    return fail(e.what());
  }
  if (!tmpl) return fail("no template with id \"" + templateId + "\"");
  if (!tmpl->GetComponent<Entity>()) return fail("\"" + templateId + "\" is not an entity template");
  if (!EntityManager::instance) return fail("no EntityManager in the scene");
  Node* room = RoomUnder(scene, position);
  if (!room) return fail("no room lies under " + Describe(position));
  // A given yaw replaces the template's whole rotation, its pitch and roll included.
  const engine::Quat rotation = yawDegrees ? engine::EulerDegrees(Vec3(0, *yawDegrees, 0)) : tmpl->localRotation();
  // The clone is made without a parent; AddEntity then receives it together with its room.
  Node* clone = scene.Instantiate(*tmpl, nullptr, position, rotation);
  EntityManager::instance->AddEntity(clone, room);
  return clone;
}

void InstallEntityScripting() {
  engine::ScriptExtensions::AddCommand("spawn", [](engine::ScriptContext& ctx, const std::vector<engine::ScriptWord>& a) {
    if (a.size() != 2 && a.size() != 3) return engine::ScriptOutcome::Bad("takes TEMPLATE POSITION [YAW]");
    // Parsing without exceptions turns malformed text into a discarded value, which then fails the
    // array test below.
    const nlohmann::json pos = ctx.valueOf ? ctx.valueOf(a[1]) : nlohmann::json::parse(a[1].text, nullptr, false);
    if (!pos.is_array() || pos.size() != 3 || !pos[0].is_number() || !pos[1].is_number() || !pos[2].is_number())
      return engine::ScriptOutcome::Bad("POSITION must be [x, y, z] or a path that reads as one, got " + pos.dump());
    std::optional<float> yaw;
    if (a.size() == 3) {
      const nlohmann::json y = ctx.valueOf ? ctx.valueOf(a[2]) : nlohmann::json(a[2].text);
      if (!y.is_number()) return engine::ScriptOutcome::Bad("YAW must be a number of degrees");
      yaw = y.get<float>();
    }
    std::string why;
    Node* clone = SpawnEntityAt(ctx.app.scene(), ctx.app.content(), a[0].text, Vec3(pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>()),
                                yaw, &why);
    // Bad answers words that cannot be read; Fail answers a well-formed command that could not be
    // carried out.
    if (!clone) return engine::ScriptOutcome::Fail(why);
    ctx.print({{"spawn", a[0].text}, {"node", IndexedPath(*clone)}});
    return engine::ScriptOutcome::Ok();
  });

  engine::ScriptExtensions::AddComponentFields(
      "Entity",
      [](const Node& n, const std::string& field) -> std::optional<nlohmann::json> {
        Entity* e = n.GetComponent<Entity>();
        // A node without an Entity reads as JSON null, while an unknown field gives no value at
        // all.
        if (!e) return nlohmann::json(nullptr);
        if (field == kHeld) {
          const engine::Animator* a = n.GetComponent<engine::Animator>();
          // -1 also stands for "not held", so an enabled entity reads -1 whatever its animator
          // stores.
          return nlohmann::json(!e->enabled() && a ? a->heldSpeed : -1.f);
        }
        engine::FieldList fields;
        e->Inspect(fields);
        if (const engine::InspectedField* f = fields.Find(field)) return f->get();
        return std::nullopt;
      },
      [](Node& n, const std::string& field, const nlohmann::json& value, std::string& error) {
        Entity* e = n.GetComponent<Entity>();
        if (!e) {
          error = n.Path() + " has no Entity";
          return false;
        }
        if (field == kHeld) return Hold(n, *e, value, error);
        engine::FieldList fields;
        e->Inspect(fields);
        const engine::InspectedField* f = fields.Find(field);
        if (!f || !f->set) {
          error = f ? "Entity." + field + " is read-only" : "Entity has no field " + field;
          return false;
        }
        // A setter may refuse a value by throwing, as the Lurker's type does for 3; here that
        // becomes the script's error text.
        try {
          f->set(value);
        } catch (const std::exception& ex) {
          error = "cannot set Entity." + field + " to " + value.dump() + ": " + ex.what();
          return false;
        }
        return true;
      });
}

}  // namespace quarnel
