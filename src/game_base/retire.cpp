/*
 * Takes a node out of play in stages, with its destruction last.
 */
#include "game_base/retire.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "game_base/scene_names.h"

namespace quarnel {

void RetireNode(engine::Node& node, float delaySeconds) {
  engine::Scene* scene = node.scene();
  if (!scene) return;
  engine::Node* deleted = scene->Find(scene_paths::kDeletedRooms);
  // Find gives null when that node is absent, so the root stands in.
  node.SetParent(deleted ? deleted : &scene->root());
  node.SetActive(false);
  scene->Destroy(&node, delaySeconds);
}

}  // namespace quarnel
