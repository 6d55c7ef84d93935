// The player's hands: the interaction ray and its prompt, items, keys, doors, vents, the level
// trigger and hiding in a locker.
#include "game_base/game_events.h"
#include "game_base/scene_names.h"
#include "player_fixture.h"
#include "ui/ui_manager.h"

using namespace player_test;

namespace {

// Sets up a playing world with one event log for the tests to read. The helpers put things on the
// line of sight, and the prompt is read after at least one frame, because the interaction ray has
// to run before the prompt or the target can change.
struct Hands : PlayerWorld {
  // (the missions' trigger, name) for each game event the hands published
  std::vector<std::pair<std::string, std::string>> reported;
  // Members are destroyed in reverse order, so the subscriptions go before `reported`, the vector
  // their handlers write to through `this`.
  std::vector<quarnel::game_events::Subscription> heard;

  void SetUp() override {
    PlayerWorld::SetUp();
    // What the daily missions hear, by the triggers they pass it to.
    using namespace quarnel::game_events;
    // The handlers are in place before Begin() runs its first frame. Each entry pairs a fixed
    // trigger label with the name carried by the event, so a test can tell a found item from a
    // used one.
    heard.push_back(Subscribe<ItemFound>([this](const ItemFound& e) { reported.emplace_back("TriggerFindItem", e.item); }));
    heard.push_back(Subscribe<ItemUsed>([this](const ItemUsed& e) { reported.emplace_back("TriggerInteractItem", e.item); }));
    heard.push_back(Subscribe<EntranceUsed>(
        [this](const EntranceUsed& e) { reported.emplace_back("TriggerInteractEntrance", e.entrance); }));
    Begin();
    // Thing() takes its height from the camera, so the body must have come to rest before a test
    // places a box.
    Frames(3);  // settle on the floor
  }
  float EyeY() const { return camNode->position().y; }
  // A box in front of the camera, `ahead` units from the eye.
  Node* Thing(const std::string& name, const char* layer, const std::string& tag, float ahead, float depth = 0.2f) {
    Node* n = scene.CreateNode(name);
    n->SetLayer(engine::Layers::NameToLayer(layer));
    n->SetTag(tag);
    // The centre lies half the depth behind `ahead`, which puts the near face exactly at `ahead`.
    // With ahead 1 and depth 0.2 the centre is 1.1 away and the face 1.0. This counts on the
    // player looking along +z.
    n->SetPosition(Vec3(player->position().x, EyeY(), player->position().z + ahead + depth / 2));
    n->AddComponent<engine::BoxCollider>(Vec3(0), Vec3(0.6f, 0.6f, depth));
    return n;
  }
  // The item is a child of a slot below the box the ray hits, so the target is the holder and not
  // the item. An empty name builds the slot with nothing in it.
  Node* Holder(const std::string& item, float ahead = 1.f) {
    Node* h = Thing("Desk", "Object", "Untagged", ahead);
    Node* slot = h->CreateChild(quarnel::template_names::kItem);
    if (!item.empty()) slot->CreateChild(item);
    return h;
  }
  Node* Prompt() { return scene.Find(quarnel::scene_paths::kPlayInteraction); }
  std::string Icon() { return Prompt()->FindChild("Image")->GetComponent<engine::Image>()->icon; }
  engine::Color TextColor() { return Prompt()->FindChild("Text")->GetComponent<engine::Text>()->color; }
  std::string Label() { return Prompt()->FindChild("Text")->GetComponent<engine::Text>()->text(); }
  // Removes the node at once, then runs a frame so that the ray looks again without it.
  void Remove(Node* n) {
    scene.DestroyImmediate(n);
    Frames(1);
  }
  // Screen transitions run on this manager, so a test that changes level adds it first; the frame
  // lets it start.
  UIManager* AddUi() {
    auto* ui = scene.Find("Managers")->AddComponent<UIManager>();
    Frames(1);
    return ui;
  }
};

}  // namespace

TEST_F(Hands, ALockedDoorShowsRedAndOpensWithTheLastKey) {
  Node* door = Thing("interactables_interact_door", "Entrance", "Locked", 1.f);
  Frames(1);
  ASSERT_TRUE(Prompt()->activeSelf());
  EXPECT_EQ(Icon(), "lock");
  EXPECT_EQ(TextColor(), engine::Color(1, 0.5f, 0.5f, 0.55f));
  EXPECT_EQ(Label(), "interactables_interact_door");
  mech->Interact();
  EXPECT_TRUE(door->CompareTag("Locked")) << "no key, no change";

  // Setting the count directly skips the pickup, so UpdateUI has to be called by hand to bring up
  // the key display.
  mech->keys = 1;
  mech->UpdateUI("interactables_item_key", false);
  EXPECT_TRUE(Status("Items/Key")->activeSelf());
  mech->Interact();
  EXPECT_EQ(mech->keys, 0);
  EXPECT_TRUE(door->CompareTag("Unlocked"));
  EXPECT_FALSE(Status("Items/Key")->activeSelf()) << "the last key leaves the inventory display";
  EXPECT_EQ(sounds.back(), "Unlock");
  Frames(1);
  EXPECT_EQ(Icon(), "door");
  EXPECT_EQ(TextColor(), engine::Color(1, 1, 1, 0.55f));
  mech->Interact();
  EXPECT_EQ(reported.back(), std::make_pair(std::string("TriggerInteractEntrance"), door->name()))
      << "an ordinary door is only reported";

  // Looking at a wall hides the prompt and forgets the target.
  Thing("Wall", "Room", "Untagged", 0.5f);
  // The wall's near face is 0.5 ahead and the door's 1.0, so the ray meets the wall first and the
  // door behind it is no longer reachable.
  Frames(1);
  EXPECT_FALSE(Prompt()->activeSelf());
  EXPECT_FALSE(mech->interactionObject);
}

TEST_F(Hands, PickingUpCountsShowsAndDestroysTheItem) {
  // One pickup in a fresh game: the counts expected afterwards and the found events in order. A
  // flashlight picked up when one is owned turns into a battery, so that row expects one battery
  // and two events, flashlight first.
  struct Case {
    const char* item;
    bool flashlightOwned;
    int almond, batteries, keys, galactic;
    bool flashlightAfter;
    std::vector<std::string> found;
  } cases[] = {
      {"interactables_item_almond", false, 1, 0, 0, 0, false, {"interactables_item_almond"}},
      {"interactables_item_battery", false, 0, 1, 0, 0, false, {"interactables_item_battery"}},
      {"interactables_item_key", false, 0, 0, 1, 0, false, {"interactables_item_key"}},
      {"interactables_item_flashlight", false, 0, 0, 0, 0, true, {"interactables_item_flashlight"}},
      {"interactables_item_flashlight", true, 0, 1, 0, 0, true,
       {"interactables_item_flashlight", "interactables_item_battery"}},
      {"interactables_item_galactic", false, 0, 0, 0, 1, false, {"interactables_item_galactic"}},
  };
  for (const auto& c : cases) {
    // Clears the counts left by the previous row, so the expected numbers are totals. The
    // flashlight flag has to be set after this call, which resets it too.
    mech->StartNewGame();
    mech->flashlight = c.flashlightOwned;
    // A starting balance other than 0 shows that a pickup adds to the saved number: the slushie
    // row ends at 8, the others stay at 7.
    prefs.SetInt("Galactic Slushie", 7);
    reported.clear();
    sounds.clear();
    Node* holder = Holder(c.item);
    Frames(1);
    ASSERT_TRUE(Prompt()->activeSelf()) << c.item;
    EXPECT_EQ(Icon(), "hand");
    EXPECT_EQ(Label(), c.item);
    mech->Interact();
    EXPECT_EQ(mech->almondWater, c.almond) << c.item;
    EXPECT_EQ(mech->batteries, c.batteries) << c.item;
    EXPECT_EQ(mech->keys, c.keys) << c.item;
    EXPECT_EQ(mech->galacticSlushies, c.galactic) << c.item;
    EXPECT_EQ(prefs.GetInt("Galactic Slushie"), 7 + c.galactic) << "the saved balance rises at once";
    EXPECT_EQ(mech->flashlight, c.flashlightAfter) << c.item;
    std::vector<std::string> found;
    for (auto& [trigger, name] : reported)
      if (trigger == "TriggerFindItem") found.push_back(name);
    EXPECT_EQ(found, c.found) << c.item;
    // Exactly one sound, named after the item picked up, even where a second flashlight also
    // reports a battery.
    EXPECT_EQ(sounds, std::vector<std::string>{c.item});
    EXPECT_FALSE(Prompt()->activeSelf());
    EXPECT_FALSE(mech->interactionObject);
    mech->Interact();  // the same frame: the item is on its way out and cannot be taken twice
    EXPECT_EQ(mech->almondWater + mech->batteries + mech->keys + mech->galacticSlushies, c.almond + c.batteries + c.keys + c.galactic);
    // The item is taken out of the slot by the end of this frame, not inside Interact().
    Frames(1);
    EXPECT_EQ(holder->FindChild("Item")->childCount(), 0u);
    if (c.batteries) {
      EXPECT_TRUE(Status("Items/Battery")->activeSelf());
    }
    // Checked where the pickup itself gave the flashlight. In the row that starts with one, the
    // flag was set directly and nothing had shown the button.
    if (c.flashlightAfter && !c.flashlightOwned) {
      EXPECT_TRUE(Status("Buttons/Flashlight")->activeSelf());
    }
    Remove(holder);
  }
}

// The label still names the almond water while the target is the empty holder. Interact() must go
// by what is in the slot; going by the label would hand out an item that isn't there.
TEST_F(Hands, AnEmptyHolderDoesNothingEvenUnderAnEarlierLabel) {
  Node* full = Holder("interactables_item_almond");
  Frames(1);
  ASSERT_EQ(Label(), "interactables_item_almond");
  Remove(full);
  Node* empty = Holder("");
  Frames(1);
  EXPECT_EQ(mech->interactionObject.get(), empty);
  EXPECT_EQ(Label(), "interactables_item_almond") << "the prompt stays as it was";
  mech->Interact();
  EXPECT_EQ(mech->almondWater, 0);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(Hands, HidingInALockerAndLeavingItInFrontFacingAway) {
  // A locker facing the player, 0.8 units ahead.
  Node* locker = Thing("Locker", "Object", "Hiding", 0.8f, 0.5f);
  locker->SetRotation(engine::EulerDegrees(Vec3(0, 180, 0)));
  // A tilt other than 0, so that the check for 0 after hiding proves a reset.
  pm->xRotation = 10;
  Frames(1);
  ASSERT_EQ(Icon(), "locker");
  EXPECT_EQ(Label(), "interactables_interact_locker");
  mech->Interact();
  const Vec3 p = locker->position(), f = locker->forward();
  EXPECT_TRUE(mech->hidden);
  EXPECT_TRUE(pm->hidden);
  EXPECT_EQ(sounds.back(), "Locker");
  // The locker is 0.5 deep, so 0.25 along its forward is its front face: with the centre 1.05
  // ahead of where the player stood, the hidden player is 0.8 ahead, raised by 1.2.
  EXPECT_NEAR(glm::distance(player->position(), p + 0.25f * f + Vec3(0, 1.2f, 0)), 0.f, 1e-4);
  EXPECT_NEAR(glm::dot(player->forward(), f), 1.f, 1e-4) << "inside, looking out of the locker";
  EXPECT_FLOAT_EQ(camNode->GetComponent<engine::Camera>()->fieldOfView, 20.f);
  EXPECT_FLOAT_EQ(pm->xRotation, 0.f);
  EXPECT_FALSE(scene.Find("GUI/PlayUI/Left Controller/Parent")->activeSelf());
  EXPECT_TRUE(scene.Find("GUI/PlayUI/Left Controller/Hide Button")->activeSelf());
  Frames(5);
  EXPECT_FALSE(Prompt()->activeSelf()) << "no ray while hidden";
  EXPECT_EQ(mech->interactionObject.get(), locker) << "the hiding place stays the target";
  const Vec3 inside = player->position();
  input->KeyDown("W");
  Frames(5);
  EXPECT_EQ(player->position(), inside) << "no walking out of a locker";
  // Released before leaving, or the held key could move the player in later frames.
  input->KeyUp("W");

  mech->Hide(false);  // the hide button
  EXPECT_FALSE(mech->hidden);
  // Stepping out is measured from the locker's centre, 1.5 along its forward, and not from where
  // the player stood before hiding.
  EXPECT_NEAR(glm::distance(player->position(), p + 1.5f * f + Vec3(0, 1.f, 0)), 0.f, 1e-4);
  EXPECT_NEAR(glm::dot(player->forward(), f), 1.f, 1e-4) << "in front of it, facing away";
  EXPECT_FLOAT_EQ(camNode->GetComponent<engine::Camera>()->fieldOfView, 65.f);
  EXPECT_EQ(camNode->localRotation(), engine::Quat(1, 0, 0, 0));
  EXPECT_FALSE(mech->interactionObject);
  EXPECT_TRUE(scene.Find("GUI/PlayUI/Left Controller/Parent")->activeSelf());
  EXPECT_FALSE(scene.Find("GUI/PlayUI/Right/Run Button")->activeSelf()) << "the run button setting is off";

  // A new game leaves any hiding place without sound or motion.
  mech->interactionObject = locker;
  // The player now faces away from the locker, so the ray cannot find it and the target was set by
  // hand.
  mech->Interact();
  ASSERT_TRUE(mech->hidden);
  sounds.clear();
  // Taken inside the locker. Hide(false) would move the player out to 1.5 units, so an unchanged
  // position shows that the reset takes another way.
  const Vec3 at = player->position();
  mech->StartNewGame();
  EXPECT_FALSE(mech->hidden);
  EXPECT_FALSE(pm->hidden);
  EXPECT_EQ(player->position(), at);
  EXPECT_TRUE(sounds.empty());
}

// The exit direction depends on the free view. The wall is 0.2 thick, so its face is 1.4 from the
// exit point, while both ways along the hall are open.
TEST_F(Hands, LeavingALockerInANarrowHallFacesAlongTheHallNotTheWallOpposite) {
  Node* locker = Thing("Locker", "Object", "Hiding", 0.8f, 0.5f);
  locker->SetRotation(engine::EulerDegrees(Vec3(0, 180, 0)));
  const Vec3 f = locker->forward();
  const Vec3 out = locker->position() + 1.5f * f;
  // The hall's far wall 1.5 units beyond the point the player steps out to, open to both sides.
  Node* wall = scene.CreateNode("Wall");
  wall->SetLayer(engine::Layers::NameToLayer("Room"));
  wall->SetPosition(out + 1.5f * f);
  wall->AddComponent<engine::BoxCollider>(Vec3(0), Vec3(30.f, 8.f, 0.2f));
  // The wall stands behind the player, who still looks at the locker, so it does not block the
  // ray.
  Frames(1);
  ASSERT_EQ(Label(), "interactables_interact_locker");
  mech->Interact();
  ASSERT_TRUE(mech->hidden);
  mech->Hide(false);
  // A quarter turn to either side gives a dot product of 0, so the test accepts both directions
  // along the hall.
  EXPECT_NEAR(std::fabs(glm::dot(player->forward(), f)), 0.f, 1e-3f) << "turned along the hall";

  // With the wall gone, straight out of the locker is the farthest view and is kept.
  scene.Destroy(wall);
  // Destroy() is carried out with the frame; without it the wall could still count when the exit
  // direction is chosen.
  Frames(1);
  mech->interactionObject = locker;
  mech->Interact();
  ASSERT_TRUE(mech->hidden);
  mech->Hide(false);
  EXPECT_NEAR(glm::dot(player->forward(), f), 1.f, 1e-4f);
}

// A level trigger works by nearness, without a press, and its reach is shorter than that of doors,
// which answer at 1.0: 0.5 is too far, 0.2 is enough.
TEST_F(Hands, TheLevelTriggerFiresOnceAndTheVentLeadsToLevel01) {
  UIManager* ui = AddUi();
  Node* far = Thing("Trigger", "Trigger Collider", "Untagged", 0.5f, 0.1f);
  Frames(2);
  EXPECT_TRUE(far->activeSelf()) << "out of reach at 0.5 units";
  Remove(far);
  Node* trigger = Thing("Trigger", "Trigger Collider", "Untagged", 0.2f, 0.1f);
  Frames(1);
  EXPECT_FALSE(trigger->activeSelf());
  EXPECT_EQ(ui->transitionsRunning(), 1);
  Frames(5);
  EXPECT_EQ(ui->transitionsRunning(), 1) << "switched off, it starts no second transition";
  // At 0.02 s a frame, 400 frames are 8 s. The limit makes a transition that hangs fail the level
  // check below instead of looping forever.
  for (int i = 0; i < 400 && ui->transitionsRunning(); ++i) Frames(1);
  EXPECT_EQ(gm->currentLevel.levelNumber, "Level 0.7");

  // Thing() reads the player's position again, so the vent lands in front of wherever the
  // transition has left the player.
  Node* vent = Thing("interactables_interact_vent", "Entrance", "Unlocked", 1.f);
  Frames(1);
  ASSERT_EQ(mech->interactionObject.get(), vent);
  EXPECT_EQ(Icon(), "door");
  mech->Interact();
  EXPECT_EQ(ui->transitionsRunning(), 1);
  // The vent is reported like an ordinary door as well as starting a transition.
  EXPECT_EQ(reported.back(), std::make_pair(std::string("TriggerInteractEntrance"), vent->name()));
  for (int i = 0; i < 400 && ui->transitionsRunning(); ++i) Frames(1);
  EXPECT_EQ(gm->currentLevel.levelNumber, "Level 0.1");
}
