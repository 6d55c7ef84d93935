#include "entities/entity_manager.h"

#include "engine/core/bindings.h"
#include "engine/core/clone_stock.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/physics_world.h"
#include "game_base/layers.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "entities/entity.h"
#include "game_base/chance.h"
#include "game_base/retire.h"
#include "game_base/scene_names.h"
#include "records/content_model.h"

namespace quarnel {

using engine::Node;

void EntityManager::AddBindings(engine::Bindings& b) {
  b.Add("EntityManager.DeleteEntities", this, &EntityManager::DeleteEntities);
  b.Add("EntityManager.CheckRooms", this, &EntityManager::CheckRooms);
  b.Add("EntityManager.StartGrace", this, &EntityManager::StartGrace);
}

void EntityManager::AfterAwake() {
  // The maze hands out rooms; the population brings entities into them and moves them with them.
  Hear<game_events::RoomPlaced>([this](const game_events::RoomPlaced& placed) { RoomPlaced(placed); });
  Hear<game_events::RoomsChecked>([this](const game_events::RoomsChecked&) { CheckRooms(); });
}

void EntityManager::RoomPlaced(const game_events::RoomPlaced& placed) {
  if (!placed.fromAnotherRoom || !placed.level || !placed.stock || placed.level->entities.empty()) return;
  if (!Roll(random(), placed.level->entitySpawnrate, kPercent)) return;
  if (placed.spawnPoint) SpawnEntity(*placed.level, *placed.stock, placed.spawnPoint->position(), placed.room);
}

void EntityManager::SpawnEntity(const Level& level, engine::CloneStock& stock, engine::Vec3 position, Node* room) {
  if (level.entities.empty()) return;
  const auto& tmpl = level.entities[random().Range(0, static_cast<int>(level.entities.size()))];
  Node* clone = scene().Place(stock.Take(*tmpl), nullptr, position, tmpl->localRotation());
  AddEntity(clone, room);
}

void EntityManager::Start() { entitiesParent = scene().Find(scene_paths::kEntities); }

Node* EntityManager::Parent() {
  // Also before the first frame: the world generator may register the first spawns then.
  if (!entitiesParent) entitiesParent = scene().Find(scene_paths::kEntities);
  return entitiesParent.get();
}

void EntityManager::DeleteEntities(bool resetCounter) {
  if (resetCounter) entitiesSpawned = 0;
  attackingEntity = nullptr;
  Node* parent = Parent();
  if (!parent) return;
  // Destroyed nodes leave their parent only at the end of the frame, so count them first and
  // move each one out before taking the next first child: "Entities" is empty at once.
  const size_t n = parent->childCount();
  for (size_t i = 0; i < n; ++i) {
    Node* first = parent->child(0);
    if (!first) break;
    RetireNode(*first, 0.f);
  }
}

void EntityManager::AddEntity(Node* transform, Node* room) {
  if (!transform) return;
  Entity* e = transform->GetComponent<Entity>();
  if (!e) return;
  ++entitiesSpawned;
  if (Node* parent = Parent()) transform->SetParent(parent);
  e->currentRoom = room;
  e->entityNumber = entitiesSpawned;
}

void EntityManager::CheckRooms() {
  Node* parent = Parent();
  if (!parent) return;
  for (size_t i = 0; i < parent->childCount();) {
    Node* child = parent->child(i);
    Entity* e = child->GetComponent<Entity>();
    if (!e) {
      ++i;
      continue;
    }
    Node* room = e->currentRoom.get();
    const bool roomGone = !room;
    if (roomGone) {
      // An active entity whose room is gone can only be one that stayed active as the attacker
      // while its room was retired. The attacker keeps following the player (its floor test
      // records its next room); any other such entity can never be parked or shown again with
      // a room, so it goes the way of a parked one.
      if (!child->activeSelf() || e != attackingEntity.get()) {
        RetireNode(*child, static_cast<float>(random().Range(kRetireMinSeconds, kRetireMaxSeconds + 1)));
        continue;  // the next child has moved into this index
      }
      ++i;
      continue;
    }
    if (!room->activeInHierarchy() && child->activeSelf()) {
      if (e != attackingEntity.get()) {
        child->SetActive(false);
      } else {
        pulled_ = engine::Ref<Entity>(e);
        pullWaited_ = 0;
        PullAttacker();
      }
    } else if (room->activeInHierarchy() && !child->activeSelf()) {
      child->SetActive(true);
    }
    ++i;
  }
}

void EntityManager::Update() {
  if (pulled_) PullAttacker();
  if (grace) UpdateGrace();
}

void EntityManager::StartGrace(float seconds) {
  grace = seconds > 0.f;
  graceEndsAt = time().gameTime + seconds;
  graceRoom_ = nullptr;
}

Node* EntityManager::PlayerRoom() {
  Node* player = scene().Find(scene_paths::kPlayer);
  auto* physics = engine::PhysicsWorld::Of(scene());
  if (!player || !physics) return nullptr;
  auto hit = physics->Raycast(player->position(), engine::Vec3(0, -1, 0), kPlayerFloorRayUnits, layers::kRoomMask);
  if (!hit || !hit->node || !hit->node->parent()) return nullptr;
  return hit->node->parent()->parent();  // floors sit two levels below their room's root
}

void EntityManager::UpdateGrace() {
  if (time().gameTime >= graceEndsAt) {
    grace = false;
    return;
  }
  // The first room is the one the player is first found standing in: the maze places them a
  // frame or so after the level starts.
  Node* room = PlayerRoom();
  if (!room) return;
  if (!graceRoom_) graceRoom_ = room;
  else if (room != graceRoom_.get()) grace = false;
}

void EntityManager::PullAttacker() {
  Entity* e = pulled_.get();
  Node* room = e ? e->currentRoom.get() : nullptr;
  auto* nav = engine::NavMeshWorld::Of(scene());
  // Nothing to pull any more: no longer the attacker, parked or gone, or its room is back.
  if (!e || e != attackingEntity.get() || !e->node().activeSelf() || (room && room->activeInHierarchy()) || !nav) {
    pulled_ = nullptr;
    return;
  }
  // The hidden room's floor leaves the mesh only at the end of the frame that hid it, and the
  // tiles it shared with the rooms that stay come back from the builders a frame or so later:
  // the nearest point found before then is the spot the attacker stands on, on a floor about to
  // vanish under it.
  if (!nav->isUpToDate() && ++pullWaited_ <= kPullWaitFrames) return;
  pulled_ = nullptr;
  if (auto p = nav->SamplePosition(e->node().position(), kAttackerPullUnits, Entity::kAreaMask)) {
    if (e->agent && e->agent->enabled())
      e->agent->Warp(*p);
    else
      e->node().SetPosition(*p);
  }
}

void EntityManager::AddAttackingEntity(Entity* entity, bool isAttacking) {
  if (!entity) return;
  if (isAttacking) {
    if (attackingEntity.get() == entity || grace) return;
    attackingEntity = engine::Ref<Entity>(entity);
    if (Node* parent = Parent())
      for (Node* child : parent->children())
        if (Entity* other = child->GetComponent<Entity>(); other && other != entity) other->active = false;
  } else if (attackingEntity.get() == entity) {
    attackingEntity = nullptr;
  }
}

void EntityManager::Inspect(engine::FieldList& f) {
  f.AddReadOnly("entitiesParent", [this] { return entitiesParent ? nlohmann::json(entitiesParent->Path()) : nlohmann::json(nullptr); }, "node");
  f.Add("entitiesSpawned", entitiesSpawned);
  f.AddReadOnly("attackingEntity", [this] {
    return attackingEntity ? nlohmann::json(attackingEntity->node().Path()) : nlohmann::json(nullptr);
  }, "node");
  f.Add("grace", grace);
  f.Add("graceEndsAt", graceEndsAt);
}

}  // namespace quarnel
