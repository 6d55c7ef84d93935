// Doors and vents on the real content: every entrance of a level, in every entrance slot of the
// level's rooms, stands in front of the wall behind it, where a player looking at the wall sees
// it and the interaction ray finds it.
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/core/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game_base/object_manager.h"
#include "game_setup.h"
#include "test_support.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

// How far in front of the slot, along its facing, the nearest vertex of the drawn model lies
// (negative: behind the slot's point), and the farthest.
std::pair<float, float> ModelDepth(Node* model, Node* slot) {
  float nearest = 1e9f, farthest = -1e9f;
  std::vector<Node*> todo{model};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    for (Node* c : n->children()) todo.push_back(c);
    auto* r = n->GetComponent<engine::MeshRenderer>();
    if (!r || !r->mesh) continue;
    const engine::Aabb& b = r->mesh->bounds();
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 local(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y, corner & 4 ? b.max.z : b.min.z);
      const float depth = slot->InverseTransformPoint(n->TransformPoint(local)).z;
      nearest = std::min(nearest, depth);
      farthest = std::max(farthest, depth);
    }
  }
  return {nearest, farthest};
}

}  // namespace

TEST(EntrancePlacement, EveryDoorAndVentStandsInFrontOfItsWall) {
  engine::AppOptions o;
  o.headless = true;
  o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
  o.profilePath = (testing_support::TempDir("entrances") / "profile.json").string();
  engine::App app(o);
  engine::SetUpEngine(app);
  SetUpGame(app);
  ASSERT_EQ(app.Boot(), 0);
  engine::Scene& scene = app.scene();
  auto* physics = engine::PhysicsWorld::Of(scene);
  const auto walls = engine::Layers::Mask({"Default", "Room"});
  const auto wallsAndEntrances = engine::Layers::Mask({"Default", "Room", "Entrance"});

  int checked = 0;
  float place = 0.f;
  for (const Level& level : ObjectManager::instance->levels) {
    for (const auto& room : level.rooms) {
      for (size_t v = 0; v < room->gameObjects.size(); ++v) {
        // Each room far from the others, so no ray meets a neighbour.
        place += 100.f;
        Node* clone = scene.Instantiate(*room->gameObjects[v], nullptr, Vec3(place, -500.f, 0.f), engine::Quat(1, 0, 0, 0));
        Node* group = clone->Find(std::to_string(v + 1) + "/Entrances");
        ASSERT_NE(group, nullptr) << level.levelNumber << " room " << room->ID;
        for (Node* slot : group->children()) {
          if (slot->name() == "Point Light") continue;
          for (const auto& entrance : level.entrances) {
            SCOPED_TRACE(testing::Message() << level.levelNumber << ", room " << room->ID << "." << v + 1 << ", "
                                            << slot->name() << ", " << entrance->tableEntryReference);
            Node* model = scene.Instantiate(*entrance->gameObject, slot);
            scene.Frame(1.0 / 60);  // colliders follow their nodes in the physics sync
            const Vec3 forward = slot->forward();
            // Looking at the slot from 1.5 units into the room, at the model's middle height.
            auto [nearest, farthest] = ModelDepth(model, slot);
            float height = 1.f;
            if (auto* box = model->GetComponent<engine::BoxCollider>()) height = box->center().y;
            const Vec3 eye = slot->position() + forward * 1.5f + Vec3(0, height, 0);
            auto wall = physics->Raycast(eye, -forward, 3.f, walls);
            ASSERT_TRUE(wall) << "no wall behind the slot";
            const float wallDepth = 1.5f - wall->distance;  // the wall's face, in the slot's depth
            EXPECT_GT(farthest, wallDepth + 0.01f) << "the model's front is inside the wall";
            EXPECT_LT(nearest, wallDepth + 0.1f) << "the model floats off the wall";
            auto seen = physics->Raycast(eye, -forward, 3.f, wallsAndEntrances);
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->node, model) << "the interaction ray meets " << seen->node->name();
            scene.Destroy(model);
            scene.Frame(1.0 / 60);
            ++checked;
          }
        }
        scene.Destroy(clone);
      }
    }
  }
  EXPECT_GT(checked, 0) << "the levels place doors and vents somewhere";
}
