// Taking a room or an entity out of play: gone from its parent at once, switched off, and
// destroyed when its delay of game time has passed.
#include <gtest/gtest.h>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "game_base/retire.h"
#include "game_base/scene_names.h"

namespace {

struct Disabled : engine::Behaviour<Disabled> {
  int* disables = nullptr;
  void OnDisable() override { ++*disables; }
};

TEST(RetireNode, LeavesItsParentAtOnceSwitchesOffAndGoesAfterItsDelay) {
  struct Case {
    const char* what;
    bool sceneHasDeletedRooms;
    float delay;
  } cases[] = {
      {"a room of an earlier change of room", true, 3.f},
      {"everything between games, at once", true, 0.f},
      {"a scene without DeletedRooms keeps it under the root", false, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int disables = 0;
    engine::Scene scene;
    engine::Node* deleted = c.sceneHasDeletedRooms ? scene.CreateNode(quarnel::scene_paths::kDeletedRooms) : nullptr;
    engine::Node* rooms = scene.CreateNode(quarnel::scene_paths::kRooms);
    engine::Node* room = rooms->CreateChild("Room");
    room->CreateChild("1")->AddComponent<Disabled>()->disables = &disables;
    rooms->CreateChild("Kept");
    scene.Frame(1.0 / 50);
    const engine::NodeRef ref = room->ref();

    quarnel::RetireNode(*room, c.delay);
    EXPECT_EQ(rooms->childCount(), 1u) << "the next first child is the next room";
    EXPECT_EQ(room->parent(), deleted ? deleted : &scene.root());
    EXPECT_FALSE(room->activeSelf());
    EXPECT_EQ(disables, 1);

    // 50 steps a second: the node is there until its delay has passed, and then gone.
    const int steps = static_cast<int>(c.delay * 50);
    for (int i = 0; i + 1 < steps; ++i) scene.Frame(1.0 / 50);
    if (steps > 0) {
      EXPECT_TRUE(ref) << "destroyed before its delay";
    }
    for (int i = 0; i < 3; ++i) scene.Frame(1.0 / 50);
    EXPECT_FALSE(ref) << "still there after its delay";
    EXPECT_EQ(disables, 1) << "switched off once";
  }
}

}  // namespace
