// The endless maze: placing, growing, hiding and retiring rooms, and furnishing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "game/game_manager.h"
#include "game_base/object_manager.h"
#include "game_base/scene_names.h"
#include "engine/render/light.h"
#include "game_base/item_weights.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

// A straight hall 10 units long along z, with a doorway at each end.
std::shared_ptr<Room> Hall(int id, bool north = true, bool south = true) {
  auto tmpl = Node::CreateDetached("Hall " + std::to_string(id));
  Node* v = tmpl->CreateChild("1");
  v->CreateChild(template_names::kSpawnpoint);
  Node* floor = v->CreateChild("Floor");
  floor->SetLayer(engine::Layers::NameToLayer("Room"));
  floor->AddComponent<engine::BoxCollider>(Vec3(0, -0.05f, 0), Vec3(4, 0.1f, 10));
  Node* objects = v->CreateChild(template_names::kObjects);
  objects->CreateChild("0")->CreateChild(template_names::kPointLight);
  objects->CreateChild("1");
  objects->CreateChild("Decor");  // not a slot number: left alone
  objects->CreateChild("7");      // an unknown slot number: removed
  v->CreateChild(template_names::kEntrances)->CreateChild("Slot");
  auto room = std::make_shared<Room>();
  room->ID = id;
  room->gameObjects.push_back(std::shared_ptr<const Node>(std::move(tmpl)));
  Variant common;
  common.exitpoints = {{"N", 0, Vec3(0, 0, 5), 0}, {"S", 0, Vec3(0, 0, -5), 180}};
  Variant one;
  one.northExit = north;
  one.southExit = south;
  room->variants = {common, one};
  return room;
}

struct World : ::testing::Test {
  engine::Prefs prefs;  // outlives the scene, whose teardown still reaches it
  engine::Scene scene;
  Level level;
  GameManager* gm = nullptr;
  WorldGenerator* wg = nullptr;
  Node* player = nullptr;
  std::vector<std::string> errors;
  int listener = 0;

  void SetUp() override {
    listener = engine::Log::AddListener([this](const std::string& t, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(t);
    });
    engine::Log::SetEcho(false);
    scene.random().Seed(7);
    scene.UsePrefs(&prefs);
    engine::PhysicsWorld::Install(scene);
    scene.CreateNode(scene_paths::kRooms);
    scene.CreateNode(scene_paths::kDeletedRooms);
    player = scene.CreateNode(scene_paths::kPlayer);
    player->CreateChild(below::kPlayerCamera);
    level.levelNumber = "Level 0";
    for (int i = 1; i <= 6; ++i) level.rooms.push_back(Hall(i));
  }
  void TearDown() override {
    engine::Log::RemoveListener(listener);
    engine::Log::SetEcho(true);
  }
  void Begin() {
    Node* managers = scene.CreateNode(scene_paths::kManagers);
    managers->AddComponent<ObjectManager>()->levels = {level};
    gm = managers->AddComponent<GameManager>();
    wg = managers->AddComponent<WorldGenerator>();
    scene.Frame(0.0);  // Start: the menu, paused, with the level applied
    gm->GameStartOrMainMenu(true);  // deletes old rooms and builds the first ones
  }
  void WalkTo(Vec3 p) {
    player->SetPosition(p + Vec3(0, 1, 0));
    scene.Frame(0.02);
  }
  size_t ActiveRooms() const {
    size_t n = 0;
    for (auto& r : wg->generatedRooms) n += r->transform->activeSelf();
    return n;
  }
};

}  // namespace

TEST_F(World, AFirstRoomAndItsNeighboursAroundThePlayer) {
  Begin();
  ASSERT_EQ(wg->generatedRooms.size(), 3u) << "the first room and one behind each exit";
  auto first = wg->generatedRooms[0];
  EXPECT_EQ(wg->currentRoom, first);
  EXPECT_EQ(player->position(), first->transform->Find("1/Spawnpoint")->position());
  // Each neighbour was joined through its facing doorway and knows the way back.
  auto north = wg->generatedRooms[1];
  // Even the first room is placed by its joining exit: its south doorway sits on the origin.
  EXPECT_NEAR(first->transform->position().z, 5.f, 1e-5);
  EXPECT_NEAR(north->transform->position().z, 15.f, 1e-5);
  EXPECT_EQ(north->exit, 1) << "joined at its south exit";
  EXPECT_EQ(north->surroundingRooms[1].get(), first->transform.get());
  EXPECT_TRUE(north->SlotEmpty(0));
}

TEST_F(World, WalkingBackAndForthNeverPlacesOrRetires) {
  Begin();
  WalkTo({0, 0, 15});  // into the north room: one new room behind it, the south one hidden
  EXPECT_EQ(wg->generatedRooms.size(), 4u);
  EXPECT_EQ(ActiveRooms(), 3u);
  const auto rooms = wg->generatedRooms;
  for (int i = 0; i < 5; ++i) {
    WalkTo({0, 0, 5});
    WalkTo({0, 0, 15});
  }
  EXPECT_EQ(wg->generatedRooms, rooms);
}

TEST_F(World, RoomsPlacedOnAChangeComeReadyFromStockAndMatchTheirTemplate) {
  Begin();
  EXPECT_EQ(wg->stock().stats().taken, 0u);
  EXPECT_EQ(wg->stock().stats().clonedNow, 3u) << "the first rooms are placed before anything is stocked";
  // The frames after a start make the copies, a few at a time (as many as fit in a slice of
  // wall time, at least one a frame).
  auto refill = [&] {
    for (int i = 0; i < 50 && wg->stock().missing() > 0; ++i) scene.Frame(0.02);
  };
  refill();
  ASSERT_EQ(wg->stock().missing(), 0u);
  WalkTo({0, 0, 15});
  ASSERT_EQ(wg->generatedRooms.size(), 4u);
  EXPECT_EQ(wg->stock().stats().taken, 1u);
  EXPECT_EQ(wg->stock().stats().clonedNow, 3u);
  EXPECT_EQ(wg->stock().missing(), 1u) << "nothing is copied on the frame of the change";
  // The room from stock stands where a fresh clone of its template would, woken as one.
  const auto& placed = *wg->generatedRooms.back();
  const Node& tmpl = *placed.room->gameObjects[placed.variant - 1];
  Node* fresh = scene.Instantiate(tmpl, nullptr);
  std::function<void(const Node&, const Node&)> same = [&](const Node& a, const Node& b) {
    EXPECT_EQ(a.name(), b.name());
    EXPECT_EQ(a.activeInHierarchy(), b.activeInHierarchy()) << a.name();
    ASSERT_EQ(a.components().size(), b.components().size()) << a.name();
    for (size_t i = 0; i < a.components().size(); ++i)
      EXPECT_EQ(a.components()[i]->awakened(), b.components()[i]->awakened()) << a.name();
  };
  same(*fresh, *placed.transform);
  same(*fresh->Find("1/Floor"), *placed.transform->Find("1/Floor"));
  EXPECT_NEAR(placed.transform->position().z, 25.f, 1e-5);
  refill();
  EXPECT_EQ(wg->stock().missing(), 0u) << "what the change took is made up on the frames after";
}

TEST_F(World, RoomsLeftTwoStepsBehindAreRetiredAndDestroyedLater) {
  Begin();
  engine::NodeRef south = wg->generatedRooms[2]->transform;  // behind the first room
  WalkTo({0, 0, 15});
  EXPECT_FALSE(south->activeSelf()) << "hidden first";
  WalkTo({0, 0, 25});
  ASSERT_TRUE(south) << "destroyed only after a few seconds";
  EXPECT_EQ(south->parent()->name(), "DeletedRooms");
  for (int i = 0; i < 10 * 50; ++i) scene.Frame(0.02);
  EXPECT_FALSE(south);
  EXPECT_LE(wg->generatedRooms.size(), 4u);
}

TEST_F(World, ASlotHeldByARetiredRoomStaysHiddenAndIsRefilledOnceItIsDestroyed) {
  Begin();
  auto first = wg->generatedRooms[0];
  engine::NodeRef south = wg->generatedRooms[2]->transform;  // behind the first room's south doorway
  ASSERT_EQ(first->surroundingRooms[1].get(), south.get());
  const Vec3 southAt = south->position();
  WalkTo({0, 0, 15});
  WalkTo({0, 0, 25});  // the south room, hidden one change ago, is retired
  ASSERT_TRUE(south);
  ASSERT_EQ(south->parent()->name(), "DeletedRooms");
  WalkTo({0, 0, 15});
  WalkTo({0, 0, 5});  // back in the first room while the retired one waits for destruction
  EXPECT_EQ(wg->currentRoom, first);
  EXPECT_EQ(first->surroundingRooms[1].get(), south.get()) << "the slot still holds the retired room";
  EXPECT_FALSE(south->activeSelf()) << "a retired room stays hidden";
  EXPECT_EQ(south->parent()->name(), "DeletedRooms");
  for (auto& r : wg->generatedRooms) EXPECT_NE(r->transform.get(), south.get()) << "nor is it placed again";

  // Destroyed, the slot counts as empty, and entering the first room again fills it.
  for (int i = 0; i < 10 * 50; ++i) scene.Frame(0.02);
  ASSERT_FALSE(south);
  EXPECT_TRUE(first->SlotEmpty(1));
  WalkTo({0, 0, 15});
  WalkTo({0, 0, 5});
  ASSERT_FALSE(first->SlotEmpty(1));
  Node* refilled = first->surroundingRooms[1].get();
  EXPECT_TRUE(refilled->activeSelf());
  EXPECT_EQ(refilled->parent()->name(), "Rooms");
  EXPECT_EQ(refilled->position(), southAt) << "behind the same doorway";
}

TEST_F(World, ATemplateListedTwiceLeavesThePoolOnceWhenEntered) {
  level.rooms = {Hall(1), Hall(2), Hall(3), Hall(4), Hall(5)};
  level.rooms.push_back(level.rooms[0]);  // Hall 1 twice
  Begin();
  wg->possibleRooms = level.rooms;  // six entries: entering one leaves five, no refill
  auto doubled = level.rooms[0];
  Node* root = scene.Instantiate(*doubled->gameObjects[0], scene.Find("Rooms"), Vec3(300, 0, 0), engine::Quat(1, 0, 0, 0));
  wg->generatedRooms.push_back(std::make_shared<WorldGenerator::GeneratedRoom>(root, doubled, 1, 0, nullptr));
  wg->GetSurroundingRooms(wg->generatedRooms.back());
  EXPECT_EQ(wg->possibleRooms.size(), 5u);
  EXPECT_EQ(std::count(wg->possibleRooms.begin(), wg->possibleRooms.end(), doubled), 1) << "its first copy only";
  EXPECT_EQ(wg->possibleRooms.back(), doubled) << "the later copy stays";
}

namespace {

// Moves the player half a unit whenever a room holding it is placed: after the first room,
// whose clone wakes before the player is put on its spawn point, every neighbour pushes the
// player off it.
struct PushesThePlayer : engine::Behaviour<PushesThePlayer> {
  void Awake() override {
    if (Node* p = scene().Find("Player")) p->SetPosition(p->position() + Vec3(0.5f, 0, 0));
  }
};

}  // namespace

TEST_F(World, APlayerPushedOffTheSpawnPointRestartsTheGameABoundedNumberOfTimes) {
  for (auto& r : level.rooms) {
    auto tmpl = std::const_pointer_cast<Node>(r->gameObjects[0]);
    tmpl->child(0)->AddComponent<PushesThePlayer>();
  }
  Begin();
  int said = 0;
  for (auto& e : errors) said += e.find("could not be placed") != std::string::npos;
  EXPECT_EQ(said, 1) << "after the bounded repeats the game goes on, saying so once";
  EXPECT_EQ(wg->maxGameStartRepeats, 5);
  // Each attempt placed a fresh first room and removed the last: one maze remains.
  scene.Frame(0.0);
  EXPECT_EQ(scene.Find("Rooms")->childCount(), wg->generatedRooms.size());
  EXPECT_EQ(wg->generatedRooms.size(), 3u);
}

TEST_F(World, ThePoolRefillsBelowFiveAndEnteredTemplatesLeaveIt) {
  level.rooms.resize(3);  // 4 or fewer: refilled before every draw
  Begin();
  // The first room's template left the pool, and the next draw refilled it.
  EXPECT_EQ(wg->possibleRooms.size(), 3u);
  WalkTo({0, 0, 15});
  EXPECT_EQ(wg->possibleRooms.size(), 3u);
}

TEST_F(World, ContentWithoutAFittingRoomLeavesADeadEndNotAHang) {
  level.rooms = {Hall(1, /*north=*/false, /*south=*/false)};
  Begin();
  EXPECT_EQ(wg->generatedRooms.size(), 1u);
  EXPECT_FALSE(errors.empty());
}

namespace {

// A 10 by 10 room with doorways north and south in both variants; variant 2 also opens west
// (listed, as hand-written rooms may, in the common entry with its variant number) and east
// (in its own entry).
std::shared_ptr<Room> Cross(int id) {
  auto room = std::make_shared<Room>();
  room->ID = id;
  for (int v = 1; v <= 2; ++v) {
    auto tmpl = Node::CreateDetached("Cross " + std::to_string(id) + "." + std::to_string(v));
    Node* n = tmpl->CreateChild(std::to_string(v));
    n->CreateChild(template_names::kSpawnpoint);
    Node* floor = n->CreateChild("Floor");
    floor->SetLayer(engine::Layers::NameToLayer("Room"));
    floor->AddComponent<engine::BoxCollider>(Vec3(0, -0.05f, 0), Vec3(10, 0.1f, 10));
    room->gameObjects.push_back(std::shared_ptr<const Node>(std::move(tmpl)));
  }
  Variant common, one, two;
  common.exitpoints = {{"N", 0, Vec3(0, 0, 5), 0}, {"S", 0, Vec3(0, 0, -5), 180}, {"W", 2, Vec3(-5, 0, 1), 270}};
  one.northExit = one.southExit = true;
  two.northExit = two.southExit = two.westExit = two.eastExit = true;
  two.exitpoints = {{"E", 2, Vec3(5, 0, -1), 90}};
  room->variants = {common, one, two};
  return room;
}

}  // namespace

TEST_F(World, VariantsJoinAtTheirOwnDoorwaysAndGrowOnlyWhereTheyAreOpen) {
  level.rooms.clear();
  for (int i = 1; i <= 6; ++i) level.rooms.push_back(Cross(i));
  Begin();
  Node* rooms = scene.Find("Rooms");
  auto place = [&](int variant, Vec3 at) {
    auto r = level.rooms[0];
    Node* root = scene.Instantiate(*r->gameObjects[variant - 1], rooms, at, engine::Quat(1, 0, 0, 0));
    wg->generatedRooms.push_back(std::make_shared<WorldGenerator::GeneratedRoom>(root, r, variant, 0, nullptr));
    return wg->generatedRooms.back();
  };
  // Behind an exit facing east (90) only variant 2 fits, joined at its west doorway, the
  // third entry of its combined list; behind one facing west (270), at its own east doorway.
  struct Case {
    int rotation, variant, exit;
    Vec3 doorway;
  } cases[] = {{90, 2, 2, {-5, 0, 1}}, {270, 2, 3, {5, 0, -1}}, {180, -1, 0, {0, 0, 5}}, {0, -1, 1, {0, 0, -5}}};
  for (auto& c : cases) {
    auto from = place(1, Vec3(100, 0, 0));
    Node* root = wg->AddRoom(Vec3(50, 0, 50), c.rotation, from);
    ASSERT_NE(root, nullptr);
    auto placed = wg->generatedRooms.back();
    if (c.variant > 0) {
      EXPECT_EQ(placed->variant, c.variant) << c.rotation;
    }
    EXPECT_EQ(placed->exit, c.exit) << c.rotation;
    EXPECT_EQ(placed->surroundingRooms[c.exit].get(), from->transform.get()) << "the way back";
    EXPECT_EQ(root->position() + c.doorway, Vec3(50, 0, 50)) << "the joining doorway lies on the one served";
  }

  // Growing from a room: variant 1 has no west doorway, so nothing is placed behind the
  // common entry's variant-2 exit; variant 2 grows behind all four.
  for (int variant : {1, 2}) {
    auto r = place(variant, Vec3(-200.f * variant, 0, 0));
    ASSERT_EQ(r->surroundingRooms.size(), variant == 1 ? 3u : 4u);
    wg->GetSurroundingRooms(r);
    EXPECT_FALSE(r->SlotEmpty(0));
    EXPECT_FALSE(r->SlotEmpty(1));
    EXPECT_EQ(r->SlotEmpty(2), variant == 1) << "variant " << variant;
    if (variant == 2) {
      EXPECT_FALSE(r->SlotEmpty(3));
    }
  }
  EXPECT_TRUE(errors.empty());
}

TEST(ItemWeights, FallWithWhatThePlayerCarriesAndRoundHalvesToEven) {
  auto item = [](const char* ref) {
    auto i = std::make_shared<Item>();
    i->tableEntryReference = ref;
    return i;
  };
  std::vector<ItemSpawnrate> items = {
      {item("interactables_item_almond"), 4, 5},     // 1 of 4 held: 0.75 * 5 = 3.75 -> 4
      {item("interactables_item_battery"), 2, 5},    // 1 of 2: 2.5 -> 2
      {item("interactables_item_key"), 2, 7},        // 1 of 2: 3.5 -> 4
      {item("interactables_item_flashlight"), 1, 9}, // held: 0
      {item("interactables_item_galactic"), 10, 8},  // before 30 s: 0
      {item("interactables_item_almond"), 0, 9},     // no maximum: 0
      {item("something_else"), 5, 9},                // unknown: 0
  };
  InventoryCounts held{0, 1, 1, 1, true};
  EXPECT_EQ(ItemSpawnWeights(items, held, 10.f), (std::vector<int>{4, 2, 4, 0, 0, 0, 0}));
  held.flashlight = false;
  held.almondWater = 9;  // above the maximum
  EXPECT_EQ(ItemSpawnWeights(items, held, 31.f), (std::vector<int>{0, 2, 4, 9, 8, 0, 0}));
}

namespace {

// A level whose rooms are halls with one ordinary slot (with a lamp), one special slot, a
// decoration, an unknown slot and one entrance slot.
struct Furnished : World {
  std::shared_ptr<RoomObject> desk = std::make_shared<RoomObject>();
  std::shared_ptr<Entrance> door = std::make_shared<Entrance>();
  std::shared_ptr<Item> almond = std::make_shared<Item>();

  void SetUp() override {
    World::SetUp();
    auto look = Node::CreateDetached("desk look");
    look->CreateChild(template_names::kItem);
    desk->objectName = "Desk";
    desk->spawnrate = 1;
    desk->gameObjects.push_back(std::shared_ptr<const Node>(std::move(look)));
    almond->tableEntryReference = "interactables_item_almond";
    almond->gameObjects.push_back(std::shared_ptr<const Node>(Node::CreateDetached("bottle")));
    desk->itemObjects.push_back({almond, Vec3(0.1f, 0, 0), engine::Quat(1, 0, 0, 0)});
    door->tableEntryReference = "interactables_interact_vent";
    door->gameObject = std::shared_ptr<const Node>(Node::CreateDetached("vent look"));
    level.roomObjects = {desk};
    level.entrances = {door};
    level.items = {{almond, 3, 10}};
    level.itemSpawnrate = 100;
  }
  // Every furnished room placed so far, by what its slots hold.
  int CountUnder(const char* group, const std::string& childName) {
    int n = 0;
    for (auto& r : wg->generatedRooms) {
      Node* g = r->transform->Find(std::string("1/") + group);
      if (!g) continue;
      for (Node* slot : g->children())
        for (Node* c : slot->children()) n += c->name() == childName;
    }
    return n;
  }
};

}  // namespace

TEST_F(Furnished, SlotsFillByTheirNumberAndUnknownOnesGo) {
  Begin();
  scene.Frame(0.0);  // destroyed slots leave at the end of the frame
  for (auto& r : wg->generatedRooms) {
    Node* objects = r->transform->Find("1/Objects");
    EXPECT_EQ(objects->Find("7"), nullptr) << "an unknown slot number is removed";
    EXPECT_EQ(objects->Find("1"), nullptr) << "a special slot goes while the level has no specials";
    EXPECT_NE(objects->Find("Decor"), nullptr) << "a name that is no number is left alone";
  }
  // Each ordinary slot holds a desk with a bottle, or was removed (a quarter of the time).
  EXPECT_GT(CountUnder("Objects", "Desk"), 0);
  int items = 0;
  for (auto& r : wg->generatedRooms)
    if (Node* d = r->transform->Find("1/Objects/0/Desk")) {
      ASSERT_EQ(d->Find("Item")->childCount(), 1u);
      EXPECT_EQ(d->Find("Item")->child(0)->name(), "interactables_item_almond");
      ++items;
    }
  EXPECT_EQ(items, CountUnder("Objects", "Desk")) << "item spawn rate 100 fills every holder";
  EXPECT_EQ(CountUnder("Entrances", "interactables_interact_vent"), 0) << "no entrances in the first minute";
}

TEST_F(Furnished, EntrancesAfterTheFirstMinuteAreLockedByTheirChance) {
  for (int chance : {0, 5}) {
    door->lockedChance = chance;
    Begin();
    gm->timeGameStart = scene.time().gameTime - 61.0;
    for (int i = 0; i < 8; ++i) {  // walk on: every new room may get a door
      WalkTo({0, 0, 15.f + 10.f * i});
    }
    int doors = 0;
    for (auto& r : wg->generatedRooms)
      for (Node* slot : r->transform->Find("1/Entrances")->children())
        for (Node* c : slot->children()) {
          ++doors;
          EXPECT_EQ(c->tag(), chance == 0 ? "Unlocked" : "Locked");
        }
    EXPECT_GT(doors, 0);
    scene.Destroy(scene.Find("Managers"));
    scene.Frame(0.0);
  }
}

TEST_F(Furnished, TheFirstRoomIsLitAtOnceLaterRoomsOneLampAtATime) {
  // A quarter of ordinary slots stay empty: the first seed whose first room has a desk.
  for (uint64_t seed = 1;; ++seed) {
    ASSERT_LT(seed, 30u) << "no seed placed a desk in the first room";
    scene.random().Seed(seed);
    Begin();
    if (wg->generatedRooms[0]->transform->Find("1/Objects/0/Desk")) break;
    scene.Destroy(scene.Find("Managers"));
    scene.Frame(0.0);
  }
  auto lit = [](Node* room) {
    Node* lamp = room->Find("1/Objects/0/Point Light");
    return lamp && lamp->GetComponent<engine::Light>() != nullptr;
  };
  Node* first = wg->generatedRooms[0]->transform.get();
  EXPECT_TRUE(lit(first));
  auto* l = first->Find("1/Objects/0/Point Light")->GetComponent<engine::Light>();
  EXPECT_EQ(l->range, 5.f);
  EXPECT_EQ(l->intensity, 2.f);
  EXPECT_EQ(l->cullingMask, engine::Layers::Mask({"Object", "Entrance"}));
  // Later rooms light one lamp every 0.2 s of real time: their routines wait after each lamp,
  // also while the game is paused.
  EXPECT_GT(scene.routines().liveCount(), 0u);
  scene.time().timeScale = 0;
  for (int i = 0; i < 3; ++i) scene.Frame(0.1);
  EXPECT_EQ(scene.routines().liveCount(), 0u);
  for (auto& r : wg->generatedRooms) {
    if (r->transform->Find("1/Objects/0/Desk")) {
      EXPECT_TRUE(lit(r->transform.get()));
    }
  }
}

TEST_F(Furnished, SpecialSlotsWaitForTheTimerAndItemsNeedARateAndAWeight) {
  auto spot = std::make_shared<RoomObject>();
  spot->objectName = "Spot";
  spot->gameObjects.push_back(std::shared_ptr<const Node>(Node::CreateDetached("spot look")));
  level.specialRoomObjects = {spot};
  level.specialSpawnTimer = 60;
  struct Case {
    double playedSeconds;
    int itemSpawnrate, maxInInventory;
    bool special, items;
  } cases[] = {
      {10, 100, 3, false, true},  // before the timer: the special slot goes
      {61, 100, 3, true, true},   // after it: a special
      {61, 0, 3, true, false},    // item rate 0: desks without items
      {61, 100, 0, true, false},  // every item weighs 0: no item
  };
  for (const Case& c : cases) {
    level.itemSpawnrate = c.itemSpawnrate;
    level.items = {{almond, c.maxInInventory, 10}};
    Begin();
    gm->timeGameStart = scene.time().gameTime - c.playedSeconds;
    std::vector<Node*> before;
    for (auto& r : wg->generatedRooms) before.push_back(r->transform.get());
    for (int i = 0; i < 6; ++i) WalkTo({0, 0, 15.f + 10.f * i});
    scene.Frame(0.0);
    int specials = 0, desks = 0, bottles = 0;
    for (auto& r : wg->generatedRooms) {  // the rooms placed since
      if (std::find(before.begin(), before.end(), r->transform.get()) != before.end()) continue;
      Node* objects = r->transform->Find("1/Objects");
      specials += objects->Find("1/Spot") != nullptr;
      if (Node* d = objects->Find("0/Desk")) ++desks, bottles += static_cast<int>(d->Find("Item")->childCount());
    }
    SCOPED_TRACE("played " + std::to_string(c.playedSeconds) + " s, item rate " + std::to_string(c.itemSpawnrate) +
                 ", maximum " + std::to_string(c.maxInInventory));
    EXPECT_EQ(specials > 0, c.special);
    EXPECT_GT(desks, 0);
    EXPECT_EQ(bottles > 0, c.items);
    if (c.items) {
      EXPECT_EQ(bottles, desks);
    }
    scene.Destroy(scene.Find("Managers"));
    scene.Frame(0.0);
  }
}
