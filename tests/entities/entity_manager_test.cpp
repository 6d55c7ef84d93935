// The population: numbering, deleting, the attacker slot, and entities following their rooms.
#include "entity_fixture.h"

namespace entity_test {

struct Population : EntityWorld {
  void SetUp() override {
    EntityWorld::SetUp();
    Begin();
  }
};

TEST_F(Population, NumbersRiseThroughARunAndRestartWithANewGame) {
  EXPECT_EQ(Spawn<EntityBacteria>(Vec3(0, 0, 40))->entityNumber, 1);
  EXPECT_EQ(Spawn<EntitySmiler>(Vec3(0, 0, -40))->entityNumber, 2);
  // A level transition deletes without reset: numbers go on.
  em->DeleteEntities(false);
  EXPECT_EQ(Spawn<EntityBacteria>(Vec3(0, 0, 40))->entityNumber, 3);
  em->DeleteEntities(true);
  EXPECT_EQ(Spawn<EntityBacteria>(Vec3(0, 0, 40))->entityNumber, 1);
  EXPECT_EQ(em->entitiesSpawned, 1);
  // A node without an Entity is not registered and stays where it is.
  Node* stray = scene.CreateNode("Stray");
  em->AddEntity(stray, roomA);
  EXPECT_EQ(stray->parent(), &scene.root());
  EXPECT_EQ(em->entitiesSpawned, 1);
}

TEST_F(Population, DeleteEntitiesEmptiesTheParentAtOnceAndTheSlot) {
  EntityBacteria* first = nullptr;
  for (int i = 0; i < 4; ++i) {
    EntityBacteria* b = Spawn<EntityBacteria>(Vec3(float(i), 0, 40));
    if (!first) first = b;
  }
  Node* group = entities->CreateChild("Chase Group");  // no Entity on it, like Level Run's pursuers
  Steps(1);
  em->AddAttackingEntity(first, true);
  ASSERT_EQ(entities->childCount(), 5u);
  em->DeleteEntities(false);
  EXPECT_EQ(entities->childCount(), 0u) << "empty within the same frame";
  EXPECT_EQ(deleted->childCount(), 5u);
  EXPECT_FALSE(em->attackingEntity);
  EXPECT_EQ(group->parent(), deleted);
  EXPECT_FALSE(group->activeSelf());
  Steps(1);
  EXPECT_EQ(deleted->childCount(), 0u) << "destroyed at the end of the frame";
  EXPECT_EQ(Spawn<EntityBacteria>(Vec3(0, 0, 40))->entityNumber, 5);
}

TEST_F(Population, TheLastClaimantHoldsTheSlotAndAnEarlierReleaseChangesNothing) {
  EntitySmiler* a = Spawn<EntitySmiler>(Vec3(0, 0, 40));
  EntitySmiler* b = Spawn<EntitySmiler>(Vec3(0, 0, -40));
  Steps(1);
  a->active = b->active = true;
  em->AddAttackingEntity(a, true);
  EXPECT_EQ(em->attackingEntity.get(), a);
  EXPECT_FALSE(b->active);
  b->active = true;
  em->AddAttackingEntity(b, true);
  EXPECT_EQ(em->attackingEntity.get(), b);
  EXPECT_FALSE(a->active);
  EXPECT_TRUE(b->active);
  em->AddAttackingEntity(a, false);
  EXPECT_EQ(em->attackingEntity.get(), b);
  em->AddAttackingEntity(b, false);
  EXPECT_FALSE(em->attackingEntity);
}

TEST_F(Population, EntitiesAreParkedAndRestoredWithTheirRoomsAndGoAfterThem) {
  Node* roomB = BuildRoom("Room B", Vec3(0, 0, 100), 20.f);
  EntityBacteria* parked = Spawn<EntityBacteria>(Vec3(2, 0, 100), 0, roomB);
  EntityBacteria* next = Spawn<EntityBacteria>(Vec3(-2, 0, 100), 0, roomB);
  Node* group = entities->CreateChild("Chase Group");
  Steps(1);
  const Vec3 where = parked->node().position();

  roomB->SetActive(false);
  em->CheckRooms();
  EXPECT_FALSE(parked->node().activeSelf());
  EXPECT_FALSE(next->node().activeSelf());
  EXPECT_TRUE(group->activeSelf());
  roomB->SetActive(true);
  em->CheckRooms();
  EXPECT_TRUE(parked->node().activeSelf());
  EXPECT_EQ(parked->node().position(), where) << "shown again where it stood";

  // The room is retired and destroyed; the next change of room takes both of its entities,
  // the second one visited in the same pass after the first has moved out.
  roomB->SetActive(false);
  em->CheckRooms();
  roomB->SetParent(deleted);
  scene.Destroy(roomB);
  Steps(1);
  const double destroyedAt = scene.time().gameTime;
  em->CheckRooms();
  EXPECT_EQ(entities->childCount(), 1u) << "only the group stays";
  EXPECT_EQ(entities->child(0), group);
  engine::NodeRef a = parked->node().ref(), b = next->node().ref();
  EXPECT_EQ(parked->node().parent(), deleted);
  EXPECT_TRUE(StepUntil([&] { return !a && !b; }, 300));
  const double gone = scene.time().gameTime - destroyedAt;
  EXPECT_GE(gone, 1.0 - 1e-6);
  EXPECT_LE(gone, 4.0 + 0.05);
}

TEST_F(Population, TheAttackerFollowsThePlayerOutOfAHiddenRoom) {
  // Room B lies beside room A; the attacker stands in B beyond its edge of the walkable area
  // nearest to A once B is hidden.
  Node* roomB = BuildRoom("Room B", Vec3(0, 0, 60), 20.f);
  Steps(1);
  nav->Flush();
  EntityBacteria* s = Spawn<EntityBacteria>(Vec3(0, 0, 55), 0, roomB);
  EntityBacteria* bystander = Spawn<EntityBacteria>(Vec3(3, 0, 55), 0, roomB);
  Steps(1);
  em->AddAttackingEntity(s, true);
  // As the world generator does it: the room is hidden and the entities checked at once, while
  // room B's floor is still in the mesh; it leaves the mesh at the end of the frame.
  roomB->SetActive(false);
  em->CheckRooms();
  EXPECT_TRUE(s->node().activeSelf()) << "the attacker is never parked";
  EXPECT_FALSE(bystander->node().activeSelf());
  Steps(2);
  EXPECT_TRUE(s->node().activeSelf());
  EXPECT_LE(s->node().position().z, 45.1f) << "pulled onto room A's floor, the nearest walkable point";
  EXPECT_GT(s->node().position().z, 40.f);
  EXPECT_TRUE(nav->SamplePosition(s->node().position(), 0.1f, 1)) << "on the mesh as it is now";
}

TEST_F(Population, AnActiveEntityWhoseRoomIsGoneStaysOnlyIfItIsTheAttacker) {
  Node* roomB = BuildRoom("Room B", Vec3(0, 0, 100), 20.f);
  EntityBacteria* attacker = Spawn<EntityBacteria>(Vec3(0, 0, 100), 0, roomB);
  EntityBacteria* other = Spawn<EntityBacteria>(Vec3(2, 0, 100), 0, roomB);
  Steps(1);
  em->AddAttackingEntity(attacker, true);
  scene.Destroy(roomB);
  Steps(1);
  ASSERT_TRUE(other->node().activeSelf());
  em->CheckRooms();
  EXPECT_EQ(attacker->node().parent(), entities);
  EXPECT_EQ(other->node().parent(), deleted);
}

}  // namespace entity_test
