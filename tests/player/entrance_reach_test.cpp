// Every entrance of "Level 0" in the real game: a player who walks up to it with the keys and
// looks at it, from a long step away to pressed against it, is offered "Use" at every pitch a
// player would look at it with. The floor-level vent is the hard case: from close by the
// interaction ray passes above its grille even at the steepest look.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game_base/layers.h"
#include "game/real_game.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"
#include "diagnostics/player_scripting.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

struct Stop {
  float gap;                   // units from the body centre to the entrance's face; 0.3: pressed against it
  std::vector<float> pitches;  // degrees, positive looks down: where the entrance is in the middle of the view
};
struct Approach {
  const char* entrance;  // the entrance's node name
  std::vector<Stop> stops;  // walked in this order
};

// Horizontal distance from the player's body centre to the entrance's face, along its facing.
float GapTo(const Node& entrance, const engine::BoxCollider& box, const Vec3& at) {
  const Vec3 local = entrance.InverseTransformPoint(at);
  return local.z - (box.center().z + box.size().z * 0.5f);
}

}  // namespace

TEST(EntranceReach, EveryEntranceOffersUseWhenWalkedUpToAndLookedAt) {
  const std::vector<float> door = {-10.f, 0.f, 20.f, 40.f};
  const std::vector<Approach> approaches = {
      {"interactables_interact_vent", {{1.2f, {30.f, 45.f, 60.f}}, {0.8f, {30.f, 45.f, 60.f}}, {0.5f, {45.f, 60.f}}, {0.3f, {45.f, 60.f}}}},
      {"interactables_interact_blackDoor", {{1.2f, door}, {0.8f, door}, {0.5f, door}, {0.3f, door}}},
      {"interactables_interact_door", {{1.2f, door}, {0.8f, door}, {0.5f, door}, {0.3f, door}}},
  };
  for (const Approach& a : approaches) {
    SCOPED_TRACE(a.entrance);
    testing_support::RealGame g;
    ASSERT_TRUE(g.Start("Level 0", 4));
    g.scene().Find("Entities")->SetActive(false);  // nobody hunts the explorer
    GameManager::instance->timeGameStart = -100;    // rooms with vents come after the first minute
    Node* target = nullptr;
    ExploreFor(g.scene(), a.entrance, 80, [&] { g.Frames(1); }, target);
    ASSERT_NE(target, nullptr) << "no " << a.entrance << " turned up";
    auto* box = target->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    PlayerMovement* pm = PlayerMovement::instance;
    Node& player = pm->node();
    Node* eye = pm->cam.get();
    auto* physics = engine::PhysicsWorld::Of(g.scene());

    // Two steps back on the entrance's axis, facing it.
    const Vec3 face = target->TransformPoint(Vec3(box->center().x, 0.f, box->center().z + box->size().z * 0.5f));
    const Vec3 out = glm::normalize(Vec3(target->forward().x, 0.f, target->forward().z));
    Vec3 start = face + out * 2.0f;
    start.y = player.position().y;
    if (auto floor = physics->Raycast(start + Vec3(0, 1, 0), Vec3(0, -1, 0), 4.f, layers::kRoomMask))
      start.y = floor->point.y + 0.951f;
    const float yaw = glm::degrees(std::atan2(-out.x, -out.z));
    player.SetPositionAndRotation(start, engine::EulerDegrees(Vec3(0, yaw, 0)));
    pm->lastPlayerPos = start;
    physics->SyncTransforms();
    g.Steps(2);

    std::ostringstream table;
    for (const Stop& stop : a.stops) {
      const float gap = stop.gap;
      // Walk in with W until the gap is reached, or the body stops against the entrance.
      g.input().KeyDown("W");
      float last = GapTo(*target, *box, player.position());
      for (int step = 0; step < 400 && last > gap; ++step) {
        g.Steps(1);
        const float now = GapTo(*target, *box, player.position());
        if (gap <= 0.3f && last - now < 1e-4f) break;  // pressed against it
        last = now;
      }
      g.input().KeyUp("W");
      g.Steps(3);
      const float reached = GapTo(*target, *box, player.position());
      EXPECT_NEAR(reached, gap, 0.15f) << "the walk did not come to " << gap;
      for (float pitch : stop.pitches) {
        pm->xRotation = pitch;
        eye->SetLocalRotation(engine::EulerDegrees(Vec3(pitch, 0, 0)));
        g.Steps(2);
        const auto ray = physics->Raycast(eye->position(), eye->forward(), GameMechanics::kRayUnits, layers::kInteractionMask);
        const bool rayAlone = ray && ray->node == target;
        const bool prompt = GameMechanics::instance->uiAct->activeSelf() &&
                            GameMechanics::instance->interactionObject.get() == target;
        table << "gap " << reached << " pitch " << pitch << ": ray " << rayAlone << " prompt " << prompt << "\n";
        EXPECT_TRUE(prompt) << "no Use at " << reached << " units, pitch " << pitch;
      }
    }
    std::cout << a.entrance << "\n" << table.str();
  }
}
