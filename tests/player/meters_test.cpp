// The survival meters: the reset at a new game, stamina, sanity, the battery, the almond-water
// recovery, the status display and the vignette.
#include "player_fixture.h"
#include "game_base/item_weights.h"

using namespace player_test;

namespace {

// Drives the meter rules in two ways: by calling a single check directly, or through frames, where
// each frame is one step. With the input manager disabled, the running flag keeps the value a test
// gives it.
struct Meters : PlayerWorld {
  void SetUp() override {
    PlayerWorld::SetUp();
    Begin();
    // The meter rules are driven step by step here; the input's own run rule stays out.
    im->SetEnabled(false);
  }
  void Running(bool on) { im->running = on; }
  engine::Slider* Bar(const char* path) { return Status(path)->GetComponent<engine::Slider>(); }
  engine::PostProcessing* Post() { return camNode->GetComponent<engine::PostProcessing>(); }
  engine::Light* Light() { return camNode->FindChild("Flashlight")->GetComponent<engine::Light>(); }
  // Sets just the key, the field by which these tests tell items apart.
  static std::shared_ptr<const Item> MakeItem(const std::string& key) {
    auto i = std::make_shared<Item>();
    i->tableEntryReference = key;
    return i;
  }
};

}  // namespace

TEST_F(Meters, ANewGameStartsFullWithTheLevelsStartItems) {
  gm->currentLevel.itemsAtStart = {{MakeItem("interactables_item_almond"), 2},
                                   {MakeItem("interactables_item_battery"), 1},
                                   {MakeItem("interactables_item_flashlight"), 1},
                                   {MakeItem("interactables_item_almond"), 3},  // a later entry wins
                                   {MakeItem("interactables_item_galactic"), 5}};
  // Leftovers from an earlier game, so that the values below prove a reset and not a fresh object.
  mech->keys = 4;
  mech->sanity = 10;
  mech->StartNewGame();
  EXPECT_EQ(mech->stamina, 100.f);
  EXPECT_EQ(mech->sanity, 100.f);
  EXPECT_EQ(mech->flashlightBattery, 100.f);
  EXPECT_EQ(mech->almondWater, 3);
  EXPECT_EQ(mech->batteries, 1);
  EXPECT_EQ(mech->keys, 0);
  // The five slushies in the start list are not handed out.
  EXPECT_EQ(mech->galacticSlushies, 0);
  EXPECT_TRUE(mech->flashlight);
  EXPECT_FALSE(Light()->enabled());
  EXPECT_EQ(Post()->vignette.color, engine::Color(0, 0, 0, 1));
  // The fixture builds the camera with 0.1, so 0.4 can only come from the reset.
  EXPECT_FLOAT_EQ(Post()->vignette.intensity, 0.4f);
  EXPECT_FALSE(Status("Buttons/Drink")->activeSelf());
  EXPECT_TRUE(Status("Buttons/Flashlight")->activeSelf());
  EXPECT_TRUE(Status("Items/Almond Water")->activeSelf());
  EXPECT_EQ(Status("Items/Almond Water/Text")->GetComponent<engine::Text>()->text(), "3");
  EXPECT_FALSE(Status("Items/Key")->activeSelf());
  EXPECT_EQ(Bar("Sanity/Bar")->maxValue, 100.f);
  EXPECT_EQ(Bar("Stamina/Bar")->value(), 100.f);

  gm->currentLevel.differentSanityUsage = true;
  mech->StartNewGame();
  EXPECT_TRUE(Status("Buttons/Drink")->activeSelf()) << "a level with its own sanity shows the drink control";
}

TEST_F(Meters, ExhaustionBlocksRunningUntilStaminaIsBackAt30) {
  gm->currentLevel.runningCost = 1.f;
  mech->stamina = 0.5f;
  Running(true);
  // The check for exhaustion looks at stamina as the step begins. This step begins at 0.5 and ends
  // at -0.5; the next begins below 0, so it blocks and still drains, to -1.5.
  mech->CheckStamina();
  EXPECT_FLOAT_EQ(mech->stamina, -0.5f);
  EXPECT_FALSE(mech->runningBlocked) << "the step that empties stamina does not block yet";
  mech->CheckStamina();
  EXPECT_TRUE(mech->runningBlocked);
  Running(false);
  int steps = 0;
  // From -1.5, 79 steps of 0.4 reach 30.1, and the 80th begins above 30 and lifts the block. The
  // limit of 1000 ends the loop if that does not happen.
  while (mech->runningBlocked && steps < 1000) {
    mech->CheckStamina();
    ++steps;
  }
  EXPECT_GE(mech->stamina, 30.f);
  EXPECT_EQ(steps, 80) << "from -1.5 at 0.4 a step, unblocked in the first step that starts at 30 or more";
  EXPECT_NEAR(Bar("Stamina/Bar")->value(), mech->stamina, 1e-4);

  // An upgraded maximum regenerates past 100, to exactly the maximum.
  prefs.SetInt("Upgrade Stamina", 120);
  mech->stamina = 99.9f;
  // 100 steps of 0.4 would add 40 and give 139.9, so the result of exactly 120 shows the cap.
  for (int i = 0; i < 100; ++i) mech->CheckStamina();
  EXPECT_EQ(mech->stamina, 120.f);
}

TEST_F(Meters, SanityDrainsToHalfOnlyAndShowsTheDrinkControlOnce) {
  // One step of 0.015 takes 50.01 to 49.995, just below half. The drain does not stop at 50
  // itself; it is the next step that finds nothing to do.
  mech->sanity = 50.01f;
  Frames(1);
  EXPECT_NEAR(mech->sanity, 49.995f, 1e-3);
  EXPECT_TRUE(Status("Buttons/Drink")->activeSelf());
  Frames(50);
  EXPECT_NEAR(mech->sanity, 49.995f, 1e-3) << "no drain at half or below";
  // Tint and vignette follow the ratio to half sanity.
  mech->sanity = 25.f;
  // 25 is half of the 50 where the tint begins, a ratio of 0.5: the vignette is halfway to red,
  // and its intensity has gone from 0.4 to 0.425.
  Frames(1);
  EXPECT_EQ(Status("Sanity/Image")->GetComponent<engine::Image>()->color, engine::Color(1, 0.75f, 0.75f, 0.45f));
  EXPECT_EQ(Status("Sanity/Bar/Fill Area/Fill")->GetComponent<engine::Image>()->color,
            engine::Color(1, 0.75f, 0.75f, 0.45f));
  EXPECT_EQ(Post()->vignette.color, engine::Color(0.5f, 0, 0, 1));
  EXPECT_FLOAT_EQ(Post()->vignette.intensity, 0.425f);

  // Ten minutes into a game the drain is 0.015 + 600 / 8000 a step, and 0.015 while hidden.
  gm->timeGameStart = scene.time().gameTime - 600.0;
  // Moving the start back 600 s stands for ten minutes of play. 600 / 8000 is 0.075, plus 0.015
  // makes 0.09 a step, so 90 falls to 89.91, and then to 89.895 when hidden.
  mech->sanity = 90.f;
  mech->CheckSanity();
  EXPECT_NEAR(mech->sanity, 90.f - 0.09f, 1e-3);
  mech->hidden = true;
  mech->CheckSanity();
  EXPECT_NEAR(mech->sanity, 90.f - 0.09f - 0.015f, 1e-3);
}

TEST_F(Meters, TheBatteryDrainsOnlyWhileTheLightIsOnAndASpareGoesInThen) {
  mech->flashlight = true;
  mech->UpdateUI("interactables_item_flashlight", false);
  auto* button = Status("Buttons/Flashlight/Image")->GetComponent<engine::Button>();
  // Less than the 0.05 a lit step costs, so a single step empties it.
  mech->flashlightBattery = 0.03f;
  mech->batteries = 1;
  Frames(5);
  EXPECT_FLOAT_EQ(mech->flashlightBattery, 0.03f) << "off: no drain";
  mech->InteractWithItem("interactables_item_flashlight");
  EXPECT_TRUE(Light()->enabled());
  Frames(1);
  EXPECT_EQ(mech->flashlightBattery, 0.f) << "the step drains past empty, and an empty battery reads 0";
  EXPECT_EQ(Bar("Buttons/Flashlight/Bar")->value(), 0.f);
  EXPECT_FALSE(Light()->enabled()) << "empty: the light goes off";
  EXPECT_EQ(mech->batteries, 1) << "no spare went in while the charge was still above 0";
  EXPECT_TRUE(button->interactable) << "a spare is left, so the button stays pressable";
  // The press on an empty battery, with the step after it, uses the spare: 100 less one step of
  // 0.05 is 99.95.
  mech->InteractWithItem("interactables_item_flashlight");
  Frames(1);
  EXPECT_EQ(mech->batteries, 0);
  EXPECT_NEAR(mech->flashlightBattery, 100.f - 0.05f, 1e-4);
  EXPECT_NEAR(Bar("Buttons/Flashlight/Bar")->value(), 99.95f, 1e-4);

  mech->flashlightBattery = 0.03f;
  Frames(1);
  EXPECT_FALSE(Light()->enabled());
  EXPECT_FALSE(button->interactable) << "no spare: the flashlight button is spent";
}

TEST_F(Meters, DrinkingRecoversOver100StepsAndAHitCarriesThrough) {
  mech->almondWater = 2;
  mech->UpdateUI("interactables_item_almond", false);
  mech->sanity = 20.f;
  mech->stamina = 10.f;
  // Sanity is below half, so this step brings up the drink control without draining anything.
  Frames(1);
  ASSERT_TRUE(Status("Buttons/Drink")->activeSelf());
  mech->InteractWithItem("interactables_item_almond");
  EXPECT_TRUE(mech->recover);
  EXPECT_EQ(mech->almondWater, 1);
  EXPECT_FALSE(Status("Buttons/Drink")->activeSelf());
  float last = mech->sanity;
  for (int i = 0; i < 49; ++i) {
    Frames(1);
    EXPECT_GE(mech->sanity, last);
    last = mech->sanity;
  }
  // Recovery must add to the present value. 20 plus 50 less the hit gives 60; steps that wrote
  // values fixed at the drink would wipe out the hit.
  mech->sanity -= 10.f;  // an entity's hit in the middle
  int steps = 49;  // physics steps since the drink
  while (mech->recover && steps < 200) {
    Frames(1);
    ++steps;
  }
  EXPECT_EQ(steps, 100) << "the first recovery step runs at the drink, the 100th step after it ends it";
  EXPECT_NEAR(mech->sanity, 60.f, 1e-3) << "70, less the hit";
  EXPECT_FLOAT_EQ(mech->stamina, 100.f);

  // Nothing to drink, nothing happens.
  mech->almondWater = 0;
  // `recover` is false again after the loop, so it would show a drink that started from an empty
  // stock.
  mech->InteractWithItem("interactables_item_almond");
  EXPECT_FALSE(mech->recover);
}

TEST_F(Meters, TheItemWeightsComeFromTheInventory) {
  gm->currentLevel.items = {{MakeItem("interactables_item_almond"), 3, 30}, {MakeItem("interactables_item_key"), 2, 15},
                            {MakeItem("interactables_item_flashlight"), 1, 15}};
  mech->almondWater = 2;
  mech->keys = 5;
  mech->flashlight = true;
  InventoryCounts held;
  held.almondWater = 2;
  held.keys = 5;
  held.flashlight = true;
  // Checks that the player's own counts and the playtime are what is passed on, not the weights
  // themselves. No frame runs between the two calls, so both see the same playtime.
  EXPECT_EQ(mech->GetItemSpawnrate(), ItemSpawnWeights(gm->currentLevel.items, held, GameManager::GetPlaytime()));
}
