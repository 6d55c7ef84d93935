/*
 * Times the attacks of one level: from a random due time on, BacteriaAction either spawns an
 * entity in a distant room or sends an existing Bacteria after the player, and its success sets
 * the next due time. StartLevel must come first, as it draws that time and finds the nodes the
 * other methods read.
 */
#include "game/level0.h"

#include <glm/geometric.hpp>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "entities/bacteria.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "game_base/retire.h"
#include "game_base/scene_names.h"
#include "player/player_movement.h"
#include "world/world_generator.h"

namespace quarnel {

using engine::Node;

int32_t Level0::bacteriaSpawn = 0;
engine::NodeRef Level0::rooms;
engine::NodeRef Level0::entities;

void Level0::StartLevel() {
  engine::Scene* s = engine::Scene::current();
  if (!s) return;
  bacteriaSpawn = s->random().Range(120, 240);
  rooms = s->Find(scene_paths::kRooms);
  entities = s->Find(scene_paths::kEntities);
}

void Level0::Updating() {
  if (GameManager::GetPlaytime() < static_cast<float>(bacteriaSpawn)) return;
  // A failed try leaves the due time alone, so the next update tries again.
  if (!BacteriaAction()) return;
  // Added to the old due time, not to the clock: 150 and a draw of 80 give 230.
  if (engine::Scene* s = engine::Scene::current()) bacteriaSpawn += s->random().Range(60, 120);
}

Node* Level0::FarSpawnpoint(Node** roomOut) {
  if (!rooms || !PlayerMovement::instance) return nullptr;
  const engine::Vec3 player = PlayerMovement::instance->node().position();
  for (Node* room : rooms->children()) {
    if (!room->activeSelf() || room->pendingDestroy() || room->childCount() == 0) continue;
    Node* spawn = room->child(0)->FindChild(template_names::kSpawnpoint);
    // Takes the first room in child order that is far enough, not the farthest.
    if (spawn && glm::distance(spawn->position(), player) > kMinSpawnDistance) {
      if (roomOut) *roomOut = room;
      return spawn;
    }
  }
  return nullptr;
}

bool Level0::BacteriaAction() {
  engine::Scene* s = engine::Scene::current();
  if (!s) return false;
  if (!entities || entities->childCount() == 0) {
    Node* room = nullptr;
    Node* spawn = FarSpawnpoint(&room);
    if (!spawn) return false;
    if (WorldGenerator* wg = WorldGenerator::instance)
      if (EntityManager* em = EntityManager::instance) em->SpawnEntity(wg->currentLevel, wg->stock(), spawn->position(), room);
    return true;
  }
  Node* first = entities->child(0);
  if (!first->activeSelf()) {
    // An inactive entity is retired and reported as a failure, so a later update can spawn a new
    // one.
    RetireNode(*first, 0.f);
    return false;
  }
  SetOnPlayer(*first);
  // Counts as done even if SetOnPlayer ignored another species, so a new interval is drawn.
  return true;
}

void Level0::SetOnPlayer(Node& entity) {
  // Only a Bacteria hunts on the level's call; other species keep to their own rules.
  auto* bacteria = entity.GetComponent<EntityBacteria>();
  engine::Scene* s = engine::Scene::current();
  if (!bacteria || !s) return;
  bacteria->gotoPlayer = true;
  bacteria->followStartTime = static_cast<float>(s->time().gameTime);
}

void Level0::InspectState(engine::FieldList& f) {
  f.AddReadOnly("bacteriaSpawn", [] { return bacteriaSpawn; }, "int");
}

}  // namespace quarnel
