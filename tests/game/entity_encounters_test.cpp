// The four species in the real game, headless, on the shipped templates and rooms of their
// levels: each is met in the open and its rules run to their ends (a kill, a survived strike, an
// outrun darkness, an escape).
#include <gtest/gtest.h>

#include "engine/core/localization.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/text.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <optional>

#include "engine/core/layers.h"
#include "engine/input/input.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/image.h"
#include "entities/entity_manager.h"
#include "entities/entity_scripting.h"
#include "entities/lurker.h"
#include "entities/skin_stealer.h"
#include "entities/smiler.h"
#include "game_base/layers.h"
#include "game/real_game.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

struct Encounter : ::testing::Test {
  testing_support::RealGame g{5};
  Node* player = nullptr;
  Vec3 toward{0.f};  // where the met entity stood, seen from the player, as a unit vector

  void Start(const std::string& level) {
    g.Play(level);
    EntityManager::instance->DeleteEntities(true);
    g.Frames(60);
    engine::NavMeshWorld::Of(g.scene())->Flush();  // the first rooms' tiles, all built
    EntityManager::instance->DeleteEntities(true);
    g.Frames(1);
    player = &PlayerMovement::instance->node();
  }
  Vec3 Feet() const { return player->position() - Vec3(0, 0.95f, 0); }
  bool Walkable(const Vec3& p) {
    auto* nav = engine::NavMeshWorld::Of(g.scene());
    auto q = nav ? nav->SamplePosition(p, 1.f, 1) : std::nullopt;
    return q && glm::length(Vec3(q->x - p.x, 0, q->z - p.z)) < 0.3f && RoomUnder(g.scene(), p) != nullptr;
  }
  // A walk of about the straight distance leads from `a` to `b`.
  bool Reachable(const Vec3& a, const Vec3& b) {
    engine::NavPath path;
    return engine::NavMeshWorld::Of(g.scene())->CalculatePath(a, b, 1, path) && path.complete &&
           path.length() < glm::distance(a, b) * 1.3f + 1.f;
  }
  bool ClearSight(const Vec3& from, const Vec3& to) {
    auto* physics = engine::PhysicsWorld::Of(g.scene());
    const Vec3 d = to - from;
    return !physics->Raycast(from, d, glm::length(d), layers::kRoomMask).has_value();
  }
  // A line through a walkable spot near the player with open floor `ahead` units one way and
  // `behind` the other, in clear sight both ways; the player is moved onto the spot.
  std::optional<Vec3> OpenLine(float ahead, float behind) {
    const Vec3 start = Feet();
    for (float shift : {0.f, 5.f, 10.f, 15.f})
      for (int i = 0; i < 36; ++i) {
        const float a = glm::radians(10.f * i);
        const Vec3 dir(std::sin(a), 0, std::cos(a));
        for (float side : {1.f, -1.f}) {
          const Vec3 spot = start + dir * (shift * side);
          const Vec3 eye = spot + Vec3(0, 0.95f, 0);
          const Vec3 front = spot + dir * ahead, back = spot - dir * behind;
          if (Walkable(spot) && Walkable(front) && Walkable(back) && Reachable(spot, front) && Reachable(spot, back) && ClearSight(eye, front + Vec3(0, 1, 0)) &&
              ClearSight(eye, back + Vec3(0, 1, 0)) && ClearSight(eye, start + Vec3(0, 0.95f, 0))) {
            player->SetPosition(eye);
            return dir;
          }
        }
      }
    return std::nullopt;
  }
  void Face(const Vec3& dir) {
    player->SetRotation(engine::EulerDegrees(Vec3(0, glm::degrees(std::atan2(dir.x, dir.z)), 0)));
  }
  // The template cloned `units` ahead of the player on an open line, turned to the player, and
  // taking part at once (as if it had come back from 30 units away).
  template <class Species>
  Species* Meet(const char* id, float units, float behind) {
    auto dir = OpenLine(units, behind);
    if (!dir) return nullptr;
    toward = *dir;
    Face(toward);
    std::string why;
    Node* n = SpawnEntityAt(g.scene(), g.app->content(), id, Feet() + toward * units,
                            glm::degrees(std::atan2(-toward.x, -toward.z)), &why);
    EXPECT_NE(n, nullptr) << why;
    if (!n) return nullptr;
    g.Steps(1);
    auto* e = n->GetComponent<Species>();
    e->active = true;
    return e;
  }
  template <class F>
  bool StepsUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      g.Steps(1);
    }
    return done();
  }
  float Overlay() { return g.scene().Find("GUI/EntityEffect")->GetComponent<engine::Image>()->color.a; }
  GameMechanics& Meters() { return *GameMechanics::instance; }
  bool Dead() const { return GameManager::instance->gamePaused; }
  // The death screen's cause, as shown in English and in German.
  std::pair<std::string, std::string> Cause() {
    engine::Node* n = g.scene().Find("GUI/DeathScreen/Cause");
    if (!n || !n->activeSelf()) return {};
    auto* text = n->GetComponent<engine::LocalizedText>();
    engine::Localization& strings = g.scene().localization();
    const std::string before = strings.language();
    std::pair<std::string, std::string> shown;
    strings.SetLanguage("en");
    text->Refresh();
    shown.first = n->GetComponent<engine::Text>()->text();
    strings.SetLanguage("de");
    text->Refresh();
    shown.second = n->GetComponent<engine::Text>()->text();
    strings.SetLanguage(before);
    text->Refresh();
    return shown;
  }
  bool Holds(const Entity* e) const { return EntityManager::instance->attackingEntity.get() == e; }
};

}  // namespace

TEST_F(Encounter, ASmilerPlacesItselfBehindFreezesUnderTheGazeThenChargesAndStrikes) {
  Start("Level 0.7");
  auto* s = Meet<EntitySmiler>("entities/smiler", 12, 10);
  ASSERT_NE(s, nullptr) << "no open line from the start";
  ASSERT_TRUE(StepsUntil([&] { return Holds(s); }, 5));
  // It appears five units behind the player, hidden until they move on to eight units.
  ASSERT_TRUE(StepsUntil([&] { return glm::dot(s->node().position() - Feet(), toward) < 0.f; }, 100));
  EXPECT_NEAR(glm::length(s->node().position() - Feet()), 5.f, 1.f);
  EXPECT_FALSE(s->node().FindChild("Model")->activeSelf());
  player->SetPosition(player->position() + toward * 4.f);
  ASSERT_TRUE(StepsUntil([&] { return s->node().FindChild("Model")->activeSelf(); }, 100));
  // The player turns round to it: it stands still under the gaze, then charges.
  Face(-toward);
  ASSERT_TRUE(StepsUntil([&] { return s->playerSeesEntity; }, 30));
  const Vec3 stare = s->node().position();
  g.Steps(50);
  EXPECT_FALSE(s->attacking);
  EXPECT_LT(glm::length(s->node().position() - stare), 0.1f) << "frozen while looked at";
  ASSERT_TRUE(StepsUntil([&] { return s->attacking; }, 200)) << "twelve stare pauses, then the charge";
  ASSERT_TRUE(StepsUntil([&] { return !Holds(s); }, 200));
  EXPECT_FLOAT_EQ(Meters().sanity, 0.f) << "the instant kill, survived with more than a quarter";
  EXPECT_FALSE(s->active);
  // Struck again with too little sanity left, the player dies of it, and the screen says so.
  Meters().sanity = 10;
  s->InstantKillPlayer();
  ASSERT_TRUE(Dead());
  EXPECT_EQ(Cause(), std::make_pair(std::string("Caught by a Smiler"), std::string("Von einem Smiler erwischt")));
}

TEST_F(Encounter, ALookedAtLurkerLungesAndAStandingPlayerIsKilledByItsDarkness) {
  Start("Level 0.7");
  auto* l = Meet<EntityLurker>("entities/lurker", 14, 12);
  ASSERT_NE(l, nullptr) << "no open line from the start";
  l->SetType(2);
  ASSERT_TRUE(StepsUntil([&] { return Holds(l); }, 5));
  // Two seconds, then ten units behind the player, shown.
  ASSERT_TRUE(StepsUntil([&] { return l->node().FindChild("Model")->activeSelf(); }, 400));
  EXPECT_LT(glm::dot(l->node().position() - Feet(), toward), -8.f);
  Face(-toward);
  ASSERT_TRUE(StepsUntil([&] { return Overlay() > 0.f; }, 30)) << "the fade begins when it is seen";
  ASSERT_TRUE(StepsUntil([&] { return Overlay() >= 1.f; }, 120)) << "the lunge";
  ASSERT_TRUE(StepsUntil([&] { return Meters().sanity < 1.f; }, 20)) << "struck at the lunge's end";
  EXPECT_FLOAT_EQ(Meters().sanity, 0.f) << "the deadly type's instant kill, survived with full sanity";
  ASSERT_TRUE(StepsUntil([&] { return !Holds(l); }, 80));

  // Another one; this time the player looks away while the screen darkens, and stands still.
  EntityManager::instance->DeleteEntities(false);
  Meters().sanity = 20;
  g.Steps(1);
  l = Meet<EntityLurker>("entities/lurker", 14, 12);
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(StepsUntil([&] { return l->node().FindChild("Model")->activeSelf(); }, 400));
  Face(-toward);
  ASSERT_TRUE(StepsUntil([&] { return Overlay() > 0.f; }, 30));
  Face(toward);
  ASSERT_TRUE(StepsUntil([&] { return Dead(); }, 400)) << "full darkness kills a player who stands still";
  EXPECT_EQ(Cause(), std::make_pair(std::string("Taken by the dark"), std::string("Von der Dunkelheit geholt")));
}

TEST_F(Encounter, ARunnerOutrunsTheLurkersDarkness) {
  Start("Level 0.7");
  auto* l = Meet<EntityLurker>("entities/lurker", 14, 12);
  ASSERT_NE(l, nullptr) << "no open line from the start";
  ASSERT_TRUE(StepsUntil([&] { return l->node().FindChild("Model")->activeSelf(); }, 400));
  Face(-toward);
  ASSERT_TRUE(StepsUntil([&] { return Overlay() > 0.f; }, 30));
  // Away from it, running, before the fade ends.
  Face(toward);
  auto* input = engine::Input::Of(g.scene());
  input->KeyDown("W");
  input->KeyDown("Left Shift");
  Meters().sanity = 20;
  ASSERT_TRUE(StepsUntil([&] { return !Holds(l); }, 300)) << "the darkness falls to 0.1 and it lets go";
  input->KeyUp("W");
  input->KeyUp("Left Shift");
  EXPECT_FALSE(Dead());
  EXPECT_GT(Meters().sanity, 0.f);
}

TEST_F(Encounter, ASkinStealerChasesScreamsAndBitesAStandingPlayerToDeath) {
  Start("Level 0.1");
  auto* s = Meet<EntitySkinStealer>("entities/skin_stealer", 10, 0);
  ASSERT_NE(s, nullptr) << "no open line from the start";
  ASSERT_TRUE(StepsUntil([&] { return Holds(s); }, 5));
  ASSERT_TRUE(StepsUntil([&] { return s->lastScream > 0.f; }, 30)) << "the first chase screams";
  ASSERT_TRUE(StepsUntil([&] { return Meters().sanity < 30.f; }, 600)) << "a bite of 75";
  ASSERT_TRUE(StepsUntil([&] { return Dead(); }, 400));
  EXPECT_LT(s->distance, 3.f);
  EXPECT_EQ(Cause(), std::make_pair(std::string("Caught by a Skin Stealer"), std::string("Von einem Skin Stealer erwischt")));
}

TEST_F(Encounter, ASkinStealerLosesAHiddenPlayerAndGoesBackToWandering) {
  Start("Level 0.1");
  auto* s = Meet<EntitySkinStealer>("entities/skin_stealer", 14, 0);
  ASSERT_NE(s, nullptr) << "no open line from the start";
  ASSERT_TRUE(StepsUntil([&] { return Holds(s); }, 5));
  g.Steps(10);
  Meters().hidden = true;  // in a locker, watching it through the slats
  ASSERT_TRUE(StepsUntil([&] { return !Holds(s); }, 600)) << "the search finds nobody";
  EXPECT_EQ(s->lastScream, EntitySkinStealer::kNeverScreamed);
  EXPECT_FALSE(Dead());
  ASSERT_TRUE(StepsUntil([&] { return s->agent->speed == s->walkspeed && static_cast<bool>(s->activeRoutine); }, 10))
      << "wandering again";
  EXPECT_TRUE(s->active);
}
