#pragma once
// Automation for the entities:
//
//   spawn TEMPLATE POSITION [YAW]
//
// clones an entity template ("entities/bacteria", "entities/smiler", ...) at POSITION (a JSON
// array or a readable path such as node:Player.position), turned YAW degrees about the vertical
// axis, and registers it with the room found under the point, as the world generator does.
// Prints {"spawn": TEMPLATE, "node": PATH}; fails naming why when no room lies under the point.
//
// Entity fields read and written as node:PATH.Entity.FIELD (node:Entities/#0.Entity.distance).
#include <optional>
#include <string>

#include "engine/core/math.h"

namespace engine {
class ContentDb;
class Node;
class Scene;
}  // namespace engine

namespace quarnel {

// The placed room under a point: the room whose floor a ray straight down meets first.
engine::Node* RoomUnder(engine::Scene& scene, const engine::Vec3& point);
// Clones `templateId` at `position` and registers it; null with `why` when it cannot.
engine::Node* SpawnEntityAt(engine::Scene& scene, engine::ContentDb& content, const std::string& templateId, const engine::Vec3& position,
                            std::optional<float> yawDegrees, std::string* why);

void InstallEntityScripting();

}  // namespace quarnel
