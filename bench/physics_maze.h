#pragma once
// The synthetic maze the physics and navigation benchmarks run on: 15 rooms of 10 x 10 units on
// a 5 x 3 grid, each a floor, walls with a doorway in the middle of every side, and furniture.
// Rooms are clones of a few templates, as the game's are, so a room change is a destroy and a
// clone.
#include <memory>
#include <random>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"

namespace bench_maze {

using engine::Node;
using engine::Vec3;

constexpr int kColumns = 5;
constexpr int kRows = 3;
constexpr float kRoomSize = 10.f;
constexpr float kWallHeight = 3.f;
constexpr float kDoorWidth = 1.6f;

inline void AddBoxChild(Node& parent, const char* name, const char* layer, const Vec3& at, const Vec3& size) {
  auto child = Node::CreateDetached(name);
  child->SetLayer(engine::Layers::NameToLayer(layer));
  child->SetLocalPosition(at);
  child->AddComponent<engine::BoxCollider>(Vec3(0.f), size, false);
  parent.Adopt(std::move(child));
}

// A room template: floor, eight wall pieces around four doorways, `furniture` pieces.
inline std::unique_ptr<Node> MakeRoomTemplate(unsigned seed, int furniture = 5) {
  auto room = Node::CreateDetached("Room");
  auto geometry = Node::CreateDetached("Geometry");
  const float h = kRoomSize * 0.5f, piece = (kRoomSize - kDoorWidth) * 0.5f, off = kDoorWidth * 0.5f + piece * 0.5f;
  AddBoxChild(*geometry, "Floor", "Room", Vec3(0, -0.1f, 0), Vec3(kRoomSize, 0.2f, kRoomSize));
  for (float s : {-1.f, 1.f}) {
    AddBoxChild(*geometry, "Wall", "Room", Vec3(s * off, kWallHeight * 0.5f, h), Vec3(piece, kWallHeight, 0.2f));
    AddBoxChild(*geometry, "Wall", "Room", Vec3(s * off, kWallHeight * 0.5f, -h), Vec3(piece, kWallHeight, 0.2f));
    AddBoxChild(*geometry, "Wall", "Room", Vec3(h, kWallHeight * 0.5f, s * off), Vec3(0.2f, kWallHeight, piece));
    AddBoxChild(*geometry, "Wall", "Room", Vec3(-h, kWallHeight * 0.5f, s * off), Vec3(0.2f, kWallHeight, piece));
  }
  auto objects = Node::CreateDetached("Objects");
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-3.2f, 3.2f), size(0.5f, 1.4f), tall(0.4f, 1.8f);
  for (int i = 0; i < furniture; ++i) {
    const Vec3 sz(size(rng), tall(rng), size(rng));
    AddBoxChild(*objects, "Furniture", "Object", Vec3(pos(rng), sz.y * 0.5f, pos(rng)), sz);
  }
  room->Adopt(std::move(geometry));
  room->Adopt(std::move(objects));
  return room;
}

struct Maze {
  std::vector<std::unique_ptr<Node>> templates;
  std::vector<engine::NodeRef> rooms;  // by grid cell
  Node* parent = nullptr;
  int changes = 0;

  static Vec3 CellCenter(int cell) {
    return Vec3(static_cast<float>(cell % kColumns) * kRoomSize, 0.f, static_cast<float>(cell / kColumns) * kRoomSize);
  }
  static int cellCount() { return kColumns * kRows; }

  explicit Maze(engine::Scene& scene) {
    for (unsigned t = 0; t < 4; ++t) templates.push_back(MakeRoomTemplate(100 + t));
    parent = scene.CreateNode("Rooms");
    for (int c = 0; c < cellCount(); ++c)
      rooms.emplace_back(
          scene.Instantiate(*templates[c % templates.size()], parent, CellCenter(c), engine::Quat(1, 0, 0, 0)));
  }
  // The game's room change in miniature: one room goes, another template takes its place.
  void ReplaceRoom(engine::Scene& scene, int cell) {
    if (Node* old = rooms[cell].get()) scene.Destroy(old);
    ++changes;
    rooms[cell] = scene.Instantiate(*templates[(cell + changes) % templates.size()], parent, CellCenter(cell),
                                    engine::Quat(1, 0, 0, 0));
  }
  // A random point inside the maze at height y.
  template <class Rng>
  static Vec3 RandomPoint(Rng& rng, float y) {
    std::uniform_real_distribution<float> x(-kRoomSize * 0.5f, kRoomSize * (kColumns - 0.5f));
    std::uniform_real_distribution<float> z(-kRoomSize * 0.5f, kRoomSize * (kRows - 0.5f));
    return Vec3(x(rng), y, z(rng));
  }
};

}  // namespace bench_maze
