#pragma once
// The population of entities: the parent node "Entities" they all live under, their numbering,
// parking and restoring them with their rooms, destroying those whose room is gone, deleting
// them all between games and levels, and the single attacker slot.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "game_base/game_events.h"
#include "game_base/manager.h"
#include "game_base/update_order.h"

namespace engine {
class CloneStock;
}

namespace quarnel {

class Entity;
struct Level;

class EntityManager : public Manager<EntityManager>, public engine::Inspectable {
 public:
  static constexpr const char* kName = "EntityManager";

  // ---- fields, in their declared order
  engine::NodeRef entitiesParent;          // "Entities"
  int32_t entitiesSpawned = 0;             // registered since the last reset; the newest one's number
  engine::Ref<Entity> attackingEntity;     // the attacker slot; empty when nobody hunts
  // The start grace of a level: while it holds nobody takes the slot and no hunt begins. It ends
  // when the player leaves the room they started in or at `graceEndsAt` (game time).
  bool grace = false;
  double graceEndsAt = 0.0;

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kEntities; }
  void AfterAwake() override;
  void Start() override;
  void Update() override;

  // ---- population
  void DeleteEntities(bool resetCounter);
  // One of `level`'s entities, drawn at random, brought in at `position` as standing in `room`
  // (a clone from the maze's `stock`); nothing when the level has none.
  void SpawnEntity(const Level& level, engine::CloneStock& stock, engine::Vec3 position, engine::Node* room);
  void AddEntity(engine::Node* transform, engine::Node* room);
  void CheckRooms();
  void AddAttackingEntity(Entity* entity, bool isAttacking);
  void StartGrace(float seconds);
  static bool GraceHolds() { return instance && instance->grace; }

  // ---- constants
  static constexpr float kAttackerPullUnits = 100.f;  // how far the attacker is pulled onto the mesh
  static constexpr int kRetireMinSeconds = 1;         // a parked entity of a destroyed room goes 1..4 s later
  static constexpr int kRetireMaxSeconds = 4;
  static constexpr int kPullWaitFrames = 30;          // the most the pull waits for the mesh to settle
  static constexpr float kPlayerFloorRayUnits = 3.f;  // from the player's body centre down to a floor

  void Inspect(engine::FieldList& fields) override;

 private:
  void AddBindings(engine::Bindings& b) override;
  engine::Node* Parent();
  // A room the maze placed: one entered from another room may bring an entity in.
  void RoomPlaced(const game_events::RoomPlaced& placed);
  // Pulls the attacker whose room was hidden onto the mesh once the hidden floor has left it.
  void PullAttacker();
  engine::Ref<Entity> pulled_;  // the attacker waiting to be pulled
  void UpdateGrace();
  engine::Node* PlayerRoom();
  engine::NodeRef graceRoom_;   // the room the player stood in when the grace began
  int pullWaited_ = 0;          // frames it has waited
};

}  // namespace quarnel
