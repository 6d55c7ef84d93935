#include "game_base/layers.h"

#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_settings.h"
#include "engine/physics/physics_world.h"

// Content names layers; the code uses the constants. They must be the same layers.
TEST(GameLayers, ContentNamesAndCodeConstantsAgree) {
  struct Case {
    const char* name;
    int layer;
  };
  for (const Case& c : {Case{"Room", quarnel::layers::kRoom}, Case{"Object", quarnel::layers::kObject},
                        Case{"Entrance", quarnel::layers::kEntrance},
                        Case{"Trigger Collider", quarnel::layers::kTriggerCollider},
                        Case{"Player", quarnel::layers::kPlayer}, Case{"Entity", quarnel::layers::kEntity}}) {
    EXPECT_EQ(engine::Layers::NameToLayer(c.name), c.layer) << c.name;
    EXPECT_EQ(engine::Layers::LayerToName(c.layer), c.name);
  }
  EXPECT_EQ(quarnel::layers::kRoomMask, engine::Layers::Mask({"Room"}));
  EXPECT_EQ(quarnel::layers::kInteractionMask, engine::Layers::Mask({"Object", "Entrance", "Room", "Trigger Collider"}));
  // Registering again (a second app in one process) changes nothing and the engine's own
  // layers cannot be renamed.
  quarnel::layers::RegisterGameLayers();
  EXPECT_EQ(engine::Layers::NameToLayer("Room"), quarnel::layers::kRoom);
  EXPECT_FALSE(engine::Layers::SetName(engine::Layers::kUI, "Room"));
  EXPECT_FALSE(engine::Layers::SetName(20, "Room")) << "a name belongs to one layer";
  EXPECT_EQ(engine::NavMeshSettings{}.walkableLayers, quarnel::layers::kRoomMask);
}
