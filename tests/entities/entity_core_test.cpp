// The shared entity core: perception, harm, sounds, reappearance and the routine handle.
#include "entity_fixture.h"

namespace entity_test {

struct EntityCore : EntityWorld {
  void SetUp() override {
    EntityWorld::SetUp();
    Begin();
  }
  // A Bacteria that is active but starts no routine of its own (not hunting, not seen): the
  // perception is all there is to look at.
  EntityBacteria* Watcher(Vec3 at, float yaw) {
    EntityBacteria* b = Spawn<EntityBacteria>(at, yaw);
    Steps(1);
    b->gotoPlayer = false;
    b->active = true;
    return b;
  }
};

TEST_F(EntityCore, PerceptionByFacingDistanceHidingAndWalls) {
  // The player stands at the origin looking along +z; the entity at z = ±d faces +z (away
  // from a player behind it) or -z.
  struct Case {
    const char* what;
    float z, yaw, radius;
    bool hidden;
    const char* wallLayer;
    bool entitySees, playerSees;
  } cases[] = {
      {"12 behind a facing-away entity: within 15 units facing does not matter", 12, 0, 25, false, nullptr, true, true},
      {"20 behind, radius 25: not seen", 20, 0, 25, false, nullptr, false, true},
      {"20 in front, radius 25: seen", 20, 180, 25, false, nullptr, true, true},
      {"20 in front, radius 18: out of its radius", 20, 180, 18, false, nullptr, false, true},
      {"hiding blocks both ways", 5, 180, 25, true, nullptr, false, false},
      {"a wall on Room blocks both ways", 10, 180, 25, false, "Room", false, false},
      {"a wall on another layer does not", 10, 180, 25, false, "Object", true, true},
      {"behind the player: it sees them, they do not see it", -10, 0, 25, false, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* wall = c.wallLayer ? BuildWall(Vec3(0, 0, c.z * 0.5f), Vec3(8, 3, 0.2f), c.wallLayer) : nullptr;
    PlacePlayer(Vec3(0));
    player->SetRotation(engine::Quat(1, 0, 0, 0));
    mech->hidden = c.hidden;
    EntityBacteria* b = Watcher(Vec3(0, 0, c.z), c.yaw);
    b->triggerRadius = c.radius;
    Steps(1);
    b->UpdateStatus();
    EXPECT_EQ(b->entitySeesPlayer, c.entitySees);
    EXPECT_EQ(b->playerSeesEntity, c.playerSees);
    EXPECT_EQ(b->colliderBetween, c.hidden || (c.wallLayer && std::string(c.wallLayer) == "Room"));
    EXPECT_EQ(b->playerHidden, c.hidden);
    mech->hidden = false;
    scene.DestroyImmediate(&b->node());
    if (wall) scene.DestroyImmediate(wall);
    Steps(1);
  }
}

TEST_F(EntityCore, EyePointAtThePlayerLeavesBothTurnFlagsFalse) {
  EntityBacteria* b = Watcher(Vec3(0, 0, 3), 180);
  b->UpdateStatus();
  ASSERT_TRUE(b->entityTurnedToPlayer);
  // The eye point (one unit above the feet) exactly where the player's body is.
  b->node().SetPosition(player->position() - Vec3(0, 1, 0));
  b->UpdateStatus();
  EXPECT_FLOAT_EQ(b->distance, 0.f);
  EXPECT_FALSE(b->entityTurnedToPlayer);
  EXPECT_FALSE(b->playerTurnedToEntity);
  EXPECT_FLOAT_EQ(AngleDegrees(Vec3(0), Vec3(1, 0, 0)), 0.f);
  EXPECT_FLOAT_EQ(AngleDegrees(Vec3(1e-8f, 0, 0), Vec3(1e-8f, 0, 0)), 0.f) << "lengths' product below 1e-15";
}

TEST_F(EntityCore, FloorTestRecordsTheRoomItStandsIn) {
  Node* roomB = BuildRoom("Room B", Vec3(100, 0, 0), 20.f);
  Steps(1);
  EntityBacteria* b = Watcher(Vec3(0, 0, 5), 0);
  EXPECT_EQ(b->currentRoom.get(), roomA);
  b->node().SetPosition(Vec3(100, 0.5f, 0));
  b->UpdateStatus();
  EXPECT_EQ(b->currentRoom.get(), roomB);
  b->node().SetPosition(Vec3(100, 5, 0));  // more than a unit above any floor: unchanged
  b->UpdateStatus();
  EXPECT_EQ(b->currentRoom.get(), roomB);
}

TEST_F(EntityCore, HitPlayerAndInstantKill) {
  EntityBacteria* b = Watcher(Vec3(0, 0, 40), 0);
  struct Hit {
    float sanity;
    int damage;
    float after;
    bool sound, dies;
  } hits[] = {{80, 75, 5, true, false}, {76, 75, 1, false, false}, {70, 75, -5, false, true}, {50, 0, 50, true, false}};
  for (const Hit& h : hits) {
    SCOPED_TRACE(h.sanity);
    Play();
    sounds.clear();
    mech->sanity = h.sanity;
    b->HitPlayer(h.damage);
    EXPECT_FLOAT_EQ(mech->sanity, h.after);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Player hit"), h.sound ? 1 : 0);
    EXPECT_EQ(Dead(), h.dies);
  }
  struct Kill {
    float sanity;
    float after;
    bool dies;
  } kills[] = {{30, 0, false}, {25, -100, true}};
  for (const Kill& k : kills) {
    SCOPED_TRACE(k.sanity);
    Play();
    mech->sanity = k.sanity;
    b->InstantKillPlayer();
    EXPECT_FLOAT_EQ(mech->sanity, k.after);
    EXPECT_EQ(Dead(), k.dies);
  }
}

TEST_F(EntityCore, PlaySoundNeverRepeatsAClipAndLeavesAPlayingSourceAlone) {
  EntityBacteria* b = Watcher(Vec3(0, 0, 40), 0);
  auto& attack = b->sounds[1];
  int last = -1;
  for (int i = 0; i < 40; ++i) {
    for (auto& s : attack.sources) s->Stop();
    b->PlaySound("Bacteria Attack");
    EXPECT_NE(attack.lastSound, last) << "play " << i;
    last = attack.lastSound;
    EXPECT_TRUE(attack.sources[last]->isPlaying());
  }
  // One clip: always that clip. A source already playing is not started over.
  b->sounds.push_back(Sound("Single", 1));
  auto* src = b->node().FindChild("Audio")->AddComponent<engine::AudioSource>();
  src->playOnAwake = false;
  src->SetClip(b->sounds.back().clips[0]);
  b->sounds.back().sources.emplace_back(src);
  b->PlaySound("Single");
  Steps(5);
  const float t = src->time();
  ASSERT_GT(t, 0.f);
  b->PlaySound("Single");
  EXPECT_EQ(b->sounds.back().lastSound, 0);
  EXPECT_GE(src->time(), t) << "restarted";
  // A missing name is a warning, not an error.
  std::vector<std::string> warnings;
  int id = engine::Log::AddListener([&](const std::string& text, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Warning) warnings.push_back(text);
  });
  b->PlaySound("Nothing");
  engine::Log::RemoveListener(id);
  EXPECT_EQ(warnings, std::vector<std::string>{"Sound Nothing not found!"});
}

TEST_F(EntityCore, AnInactiveEntityReappearsFromThirtyUnitsWhileNobodyAttacks) {
  EntityBacteria* b = Spawn<EntityBacteria>(Vec3(0, 0, 0));
  Steps(2);
  // Distance is measured from the player's body to the eye point, one unit above the feet.
  auto placeAt = [&](float d) { b->node().SetPosition(Vec3(0, player->position().y - 1.f, d)); };
  placeAt(29.9f);
  Steps(3);
  EXPECT_FALSE(b->active);
  EXPECT_FALSE(b->node().FindChild("Model")->activeSelf());
  // Another entity holds the slot (parked, so its own routines cannot let go): still nothing.
  EntitySmiler* other = Spawn<EntitySmiler>(Vec3(0, 0, -40));
  Steps(1);
  other->node().SetActive(false);
  em->AddAttackingEntity(other, true);
  placeAt(30.f);
  Steps(3);
  EXPECT_FALSE(b->active);
  em->AddAttackingEntity(other, false);
  Steps(1);
  EXPECT_TRUE(b->active);
  EXPECT_TRUE(b->node().FindChild("Model")->activeSelf()) << "a walker comes back visible";
}

TEST_F(EntityCore, ARoutineThatEndsInItsFirstStepLeavesNoHandle) {
  // Not hunting and already seeing the player: the roaming routine ends before StartRoutine
  // returns, every step, and every step chooses again.
  EntityBacteria* b = Watcher(Vec3(0, 0, 6), 180);
  nav->Flush();
  for (int i = 0; i < 5; ++i) {
    Steps(1);
    EXPECT_TRUE(b->entitySeesPlayer);
    EXPECT_TRUE(b->agent->isOnNavMesh());
    EXPECT_FALSE(b->activeRoutine) << "step " << i;
  }
  EXPECT_FALSE(em->attackingEntity) << "a roaming Bacteria that sees the player does not attack";
}

}  // namespace entity_test
