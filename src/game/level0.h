#pragma once
// "Level 0": every one to two minutes of play the level either brings an entity in far from the
// player (when none exists) or sets the Bacteria that is there on the player. The first action
// comes after two to four minutes.
#include <cstdint>

#include "engine/core/handle.h"
#include "engine/core/inspection.h"
#include "game/quarnel_level.h"

namespace engine {
class Node;
}

namespace quarnel {

class Level0 : public QuarnelLevel {
 public:
  static int32_t bacteriaSpawn;     // seconds of play time at which the next action is due
  static engine::NodeRef rooms;     // "Rooms"
  static engine::NodeRef entities;  // "Entities"

  static constexpr float kMinSpawnDistance = 35.f;  // an entity is brought in beyond this

  void StartLevel() override;
  void Updating() override;
  const char* ClassName() const override { return "Level0"; }

  // The action at the deadline; false when it could not be carried out and has to run again on
  // the next physics step (no room far enough, or an inactive entity was cleared away).
  static bool BacteriaAction();
  // The spawn point of the first active room under "Rooms" that lies beyond 35 units of the
  // player, or null.
  static engine::Node* FarSpawnpoint(engine::Node** room);
  // A Bacteria starts hunting the player now; other species are left alone.
  static void SetOnPlayer(engine::Node& entity);

  static void InspectState(engine::FieldList& fields);
};

}  // namespace quarnel
