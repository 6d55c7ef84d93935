#pragma once
// Room plans: a compact description of a room in content, from which the game builds the
// room's templates (one per variant: floor, walls with doorways, ceiling, furnishing slots,
// lamps, spawn point) and its exit table. The format is described in content/README.md.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "records/content_model.h"

namespace engine {
class ContentDb;
class JsonReader;
class Node;
}  // namespace engine

namespace quarnel {

struct RoomPlan {
  struct Opening {
    std::string side;   // "north" (+z, rotation 0), "east" (+x, 90), "south" (-z, 180), "west" (-x, 270)
    float offset = 0;   // along the wall from its middle, units (+x on north/south walls, +z on east/west)
    int variant = 0;    // 0: open in every variant, else only in that one
    float width = 1.2f;
  };
  struct Slot {
    engine::Vec2 at{0.f};  // x, z on the floor
    int number = 0;        // 0 ordinary furnishing, 1 special
    float rotation = 0;    // degrees about y
    bool lamp = false;     // a lamp node above it that lights up when the slot is used
  };
  struct Entrance {
    engine::Vec2 at{0.f};
    float rotation = 0;
  };
  // Something standing in the way that a runner must swerve round; solid from the floor to its
  // height, so the navigation mesh and the player's capsule meet the same block.
  struct Obstacle {
    std::string kind;       // "desk", "panel" (a fallen ceiling panel hanging down to the floor), "door" (a leaf left half open)
    engine::Vec2 at{0.f};   // x, z of its footprint's middle
    engine::Vec3 size{0.f};  // width (local x), height, depth (local z); the kind's own when left out
    float rotation = 0;     // degrees about y
  };
  int ID = 0;
  std::string style = "level0";  // look of walls, floor and ceiling
  engine::Vec3 size{8.f, 2.7f, 8.f};  // width (x), ceiling height (y), depth (z)
  int variants = 1;              // selectable variants, numbered from 1
  std::vector<Opening> openings;
  std::vector<Slot> objects;
  std::vector<Entrance> entrances;
  bool entranceLamp = false;
  std::vector<engine::Vec4> pillars;  // x, z, width, depth
  std::vector<Obstacle> obstacles;
  std::vector<engine::Vec2> lamps;    // ceiling lamp panels (x, z)
  engine::Vec2 spawn{0.f};
  float spawnYaw = 0;  // degrees: the way the player faces on arrival (0 faces north, +z)

  static constexpr float kWallThickness = 0.2f;
  static constexpr float kDoorHeight = 2.3f;  // clears the player's capsule even lifted by a step (about 2.2)
  static constexpr float kSpawnHeight = 0.95f;  // the player's capsule centre above the floor
};

// The surfaces of a style. Without materials (tests of the layout alone) no meshes are made.
struct RoomLook {
  engine::MaterialPtr wall, floor, ceiling, lamp;
  engine::MaterialPtr desk, door, panel;  // obstacles; unset: the wall's
  engine::Color lampLight{1.f, 0.97f, 0.88f, 1.f};  // the glow the lamp panels cast on walls and floor
  float lampLightIntensity = 1.1f;
};

// The glow a style's lamp panels cast, as content states it: the asset type "lampLight", one per
// style under "materials/<style>/lampLight" ({"color": [r, g, b, a], "intensity": i}); a style
// without one keeps RoomLook's.
struct LampLight {
  engine::Color color{1.f, 0.97f, 0.88f, 1.f};
  float intensity = 1.1f;
};

// Reads a plan, checking its fields (errors name file and field).
RoomPlan ReadRoomPlan(engine::JsonReader& r);
// The room asset of a plan: its exit table and one template per variant.
std::shared_ptr<Room> BuildRoom(const RoomPlan& plan, const RoomLook& look = {});
// Builds the node tree of one variant.
std::unique_ptr<engine::Node> BuildRoomTemplate(const RoomPlan& plan, int variant, const RoomLook& look = {});

// Asset type "roomPlan", which content uses wherever a room is expected.
void RegisterRoomPlans(engine::ContentDb& db);

}  // namespace quarnel
