/*
 * Keeps the player's meters and inventory for the game being played and shows them on the status
 * display. Start finds the camera, flashlight and display nodes, and StartNewGame resets
 * everything from the profile's maxima and the level's starting items. Each unpaused physics step
 * then runs the interaction ray, moves stamina, sanity and battery, and refreshes their bars.
 * Recover is a routine spread over many steps; while its `recover` flag is set, it drives the
 * meters and the step methods leave them to it, except sanity on levels with their own sanity
 * rule.
 */
#include "player/game_mechanics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/bindings.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/post_processing.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game_base/item_keys.h"
#include "game_base/game_events.h"
#include "game_base/play_state.h"
#include "game_base/sound_player.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"
#include "player/input_manager.h"

namespace quarnel {

using engine::Color;
using engine::Node;

namespace {

// The level being played; an empty record before the game controller exists.
const Level& CurrentLevel() { return PlayState::CurrentLevel(); }

// Eases from one value to the other in either direction, with t held to 0..1. From 40 to 80 at t =
// 0.25 the weight is 0.0625 * 2.5 = 0.15625, which gives 46.25.
float SmoothStep(float from, float to, float t) {
  float s = std::clamp(t, 0.f, 1.f);
  s = s * s * (3.f - 2.f * s);
  // Rounding can carry the blend a hair past its ends (stamina 100.0000076 of 100).
  return std::clamp(from * (1.f - s) + to * s, std::min(from, to), std::max(from, to));
}

void SetVisible(Node* n, bool visible) {
  if (n) n->SetActive(visible);
}

// The item chips stand in a row from the left with no gap where a hidden one would be, in
// their authored order and at their authored pitch.
void CloseUpChips(Node* almond, Node* battery, Node* key) {
  // Visibility has to be settled before this runs, as hidden chips are skipped and keep their old
  // place. With almond hidden, battery goes to 0 and key to 145.
  constexpr float kPitch = 145.f;
  float x = 0.f;
  for (Node* chip : {almond, battery, key}) {
    auto* rt = chip ? chip->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt || !chip->activeSelf()) continue;
    rt->anchoredPosition.x = x;
    x += kPitch;
  }
}

// Does nothing when the node or its button is missing, so callers can pass on the result of a
// lookup unchecked.
void SetPressable(Node* n, bool pressable) {
  if (auto* b = n ? n->GetComponent<engine::Button>() : nullptr) b->interactable = pressable;
}

void SetCount(Node* n, int count) {
  if (auto* t = n ? n->GetComponent<engine::Text>() : nullptr) t->SetText(std::to_string(count));
}

}  // namespace

// ---- lifecycle

void GameMechanics::AfterAwake() {
  BecomeCurrent();
  // The instance is looked up on every call instead of being captured, so the callback holds no
  // pointer to a destroyed object. Without an instance it answers with a huge value that cannot
  // pass for low sanity.
  SoundPlayer::heartbeatSanity = [] { return GameMechanics::instance ? GameMechanics::instance->sanity : 1e9f; };
}

void GameMechanics::BeforeDestroy() {
  // The callback is cleared only by the current instance, so a replaced one cannot remove its
  // successor's. The test has to come before StopBeingCurrent.
  if (instance == this) SoundPlayer::heartbeatSanity = nullptr;
  StopBeingCurrent();
}

void GameMechanics::AddBindings(engine::Bindings& b) {
  b.Add("GameMechanics.Interact", this, &GameMechanics::Interact);
  b.Add("GameMechanics.InteractWithItem", this, &GameMechanics::InteractWithItem);
  b.Add("GameMechanics.Hide", this, &GameMechanics::Hide);
  b.Add("GameMechanics.StartNewGame", this, &GameMechanics::StartNewGame);
  b.Add("GameMechanics.UpdateUI", this, &GameMechanics::UpdateUI);
  b.Add("GameMechanics.ChangeVignette", this, &GameMechanics::ChangeVignette);
  b.Add("GameMechanics.Recover", this, &GameMechanics::Recover);
}

void GameMechanics::Start() {
  engine::Scene& s = scene();
  // A node that is not found leaves its pointer empty, and the methods below test for that before
  // use.
  if (Node* c = s.Find(scene_paths::kMainCamera)) {
    cam = c->GetComponent<engine::Camera>();
    if (Node* f = c->FindChild(below::kCameraFlashlight)) flashlightComponent = f->GetComponent<engine::Light>();
  }
  uiAct = s.Find(scene_paths::kPlayInteraction);
  uiStatus = s.Find(scene_paths::kPlayDisplay);
  // Full meters until the first game resets them, so nothing reads a player at zero sanity.
  stamina = static_cast<float>(StaminaMaximum());
  sanity = static_cast<float>(SanityMaximum());
  flashlightBattery = static_cast<float>(BatteryCapacity());
}

void GameMechanics::FixedUpdate() {
  // While paused no meter drains or refills. The light's display comes last, because
  // CheckFlashlight may just have switched the light off.
  if (PlayState::Paused()) return;
  InteractionRay();
  CheckStamina();
  CheckSanity();
  CheckFlashlight();
  ShowFlashlightState();
}

// ---- maxima

int GameMechanics::StaminaMaximum() const { return scene().prefs().GetInt(keys::kUpgradeStamina, 100); }
// Read from the profile on each call, so a changed upgrade counts from the next use; with no
// stored upgrade the maximum is 100.
int GameMechanics::SanityMaximum() const { return scene().prefs().GetInt(keys::kUpgradeSanity, 100); }
int GameMechanics::BatteryCapacity() const { return scene().prefs().GetInt(keys::kUpgradeFlashlight, 100); }

// ---- a new game

void GameMechanics::StartNewGame() {
  flashlight = false;
  if (auto* light = flashlightComponent.get()) light->SetEnabled(false);
  recover = false;  // a running recovery ends at its next step
  Hide(true);
  flashlightBattery = static_cast<float>(BatteryCapacity());
  // Everything carried is dropped before the level's items are handed out, so nothing is brought
  // over from the last game.
  galacticSlushies = almondWater = batteries = keys = 0;
  stamina = static_cast<float>(StaminaMaximum());
  sanity = static_cast<float>(SanityMaximum());
  // Amounts are assigned, not added: if an item is listed twice, the last entry decides. For the
  // flashlight an amount above 0 means that the player owns it.
  for (const ItemAtStart& start : CurrentLevel().itemsAtStart) {
    if (!start.item) continue;
    const std::string& key = start.item->tableEntryReference;
    if (key == item_keys::kAlmondWater) almondWater = start.amount;
    else if (key == item_keys::kBattery) batteries = start.amount;
    else if (key == item_keys::kFlashlight) flashlight = start.amount > 0;
  }
  // Runs after the meters and counts are set, since the "Drink" entry compares sanity with its
  // half. The `true` keeps the flashlight entry from handing the player a flashlight.
  for (const char* name : {item_keys::kAlmondWater, item_keys::kBattery, item_keys::kKey, "Drink",
                           item_keys::kFlashlight})
    UpdateUI(name, true);
  // The meters are full here, so their values also serve as the new upper ends of the bars.
  SetBar(below::kStaminaBar, stamina, true);
  SetBar(below::kSanityBar, sanity, true);
  SetBar(below::kFlashlightBar, flashlightBattery, true);
  ChangeVignette(1.f);
}

// ---- per physics step

void GameMechanics::CheckStamina() {
  // Recover writes stamina itself on each of its steps; a change made here would be overwritten.
  if (recover) return;
  const float before = stamina;
  const bool running = InputManager::instance && InputManager::instance->running;
  if (running) {
    // The step that finds stamina used up still pays the running cost, so stamina can dip below 0
    // before the block takes effect.
    if (stamina <= 0.f || sanity <= 0.f) runningBlocked = true;  // running stops from the next step on
    stamina -= CurrentLevel().runningCost;
  } else {
    // Regaining a little stamina is not enough: the block holds until kUnblockStamina is reached
    // and sanity is above 0. Otherwise a player at zero could run again after a single step of
    // rest.
    if (stamina >= kUnblockStamina && runningBlocked && sanity > 0.f) runningBlocked = false;
    const float maximum = static_cast<float>(StaminaMaximum());
    if (stamina < maximum) stamina = std::min(stamina + kStaminaRegenPerStep, maximum);
  }
  if (stamina != before) SetBar(below::kStaminaBar, stamina);
}

void GameMechanics::CheckSanity() {
  const bool ownSanity = CurrentLevel().differentSanityUsage;
  if (recover && !ownSanity) return;  // the recovery drives sanity
  if (ownSanity) {
    float levelSanity = 0.f;
    // If no level rule supplies a value, sanity keeps the one it had.
    if (LevelRuleSanity(levelSanity)) sanity = levelSanity;
  }
  const float half = HalfSanity();
  // Time drains sanity only while it is above HalfSanity(); the last such step may land slightly
  // below, and from there this drain stops. The loss per step grows with play time, and hiding
  // removes that growing part but not the fixed one.
  if (sanity > half) {
    const float p = hidden ? 0.f : PlayState::Playtime() / kPlaytimeDrainDivisor;
    sanity -= kSanityDrainPerStep + p;
  }
  SetBar(below::kSanityBar, sanity);
  TintSanity();
  Node* drink = Status(below::kDrinkButton);
  // Asks for the button only while it is hidden, so UpdateUI is not repeated every step once it
  // shows. On ordinary levels it appears at low sanity, on levels with their own rule whenever no
  // recovery runs.
  if (drink && !drink->activeSelf() && ((!ownSanity && sanity <= half) || (ownSanity && !recover)))
    UpdateUI("Drink", false);
  // At or above half the vignette stays calm, since ChangeVignette caps the ratio at 1. A half of
  // 0 gives 0 instead of a division by zero.
  ChangeVignette(half > 0.f ? sanity / half : 0.f);
}

void GameMechanics::CheckFlashlight() {
  engine::Light* light = flashlightComponent.get();
  // `flashlight` says that the player owns one, `enabled` that it is lit. The battery drains only
  // when both hold.
  if (!flashlight || !light || !light->enabled()) return;
  // A spare goes in only while the light is on.
  if (flashlightBattery <= 0.f && batteries > 0) {
    --batteries;
    flashlightBattery = static_cast<float>(BatteryCapacity());
    UpdateUI(item_keys::kBattery, false);
  }
  // When the charge runs out the light goes off even if a spare is left. Switching it on again
  // lets the next step take the spare: with 1 spare the count becomes 0, the charge goes to full
  // and then drains by one step.
  flashlightBattery -= kBatteryDrainPerStep;
  if (flashlightBattery <= 0.f) {
    flashlightBattery = 0.f;  // an empty battery reads empty, not a little below
    light->SetEnabled(false);
    // A battery counts as used when its charge runs out, not when a spare is put in.
    game_events::Publish(game_events::ItemUsed{item_keys::kBattery});
    // With no spare left there is nothing to switch on; the battery entry of UpdateUI makes the
    // button pressable again.
    if (batteries <= 0) SetPressable(Status(below::kFlashlightImage), false);
  }
  SetBar(below::kFlashlightBar, flashlightBattery);
}

// ---- the status display

Node* GameMechanics::Status(const char* path) const { return uiStatus ? uiStatus->Find(path) : nullptr; }

// Pass setMaximum only with a full meter, because the value becomes the bar's upper end. The
// maximum is set before the value so that the value is placed on the new range.
void GameMechanics::SetBar(const char* path, float value, bool setMaximum) {
  auto* bar = Status(path) ? Status(path)->GetComponent<engine::Slider>() : nullptr;
  if (!bar) return;
  if (setMaximum) {
    bar->maxValue = value;
    bar->UpdateVisuals();
  }
  bar->SetValue(value);
}

// White at or above half, then redder as sanity falls. At a quarter of the maximum the ratio is
// 0.5, so green and blue are 0.75; at 0 they are 0.5.
void GameMechanics::TintSanity() {
  const float half = HalfSanity();
  const float r = half > 0.f ? std::clamp(sanity / half, 0.f, 1.f) : 0.f;
  const Color tint(1.f, 0.5f + 0.5f * r, 0.5f + 0.5f * r, 0.45f);
  for (const char* path : {below::kSanityFill, below::kSanityImage})
    if (auto* img = Status(path) ? Status(path)->GetComponent<engine::Image>() : nullptr) img->color = tint;
}

void GameMechanics::ShowFlashlightState() {
  // The button lights up with the light, so a glance tells whether the battery is running.
  Node* button = Status(below::kFlashlightImage);
  if (!button) return;
  // Reads the light itself, since owning a flashlight does not mean that it is lit.
  const engine::Light* light = flashlightComponent.get();
  const bool on = light && light->enabled();
  if (auto* bg = button->GetComponent<engine::Image>())
    bg->color = on ? Color(0.93f, 0.8f, 0.4f, 0.92f) : Color(0.08f, 0.08f, 0.09f, 0.62f);
  if (Node* icon = button->FindChild(below::kFlashlightIcon))
    if (auto* img = icon->GetComponent<engine::Image>())
      img->color = on ? Color(0.08f, 0.07f, 0.05f, 1.f) : Color(0.95f, 0.95f, 0.92f, 1.f);
}

// Call this after changing a count, as it shows the stored numbers and changes none of them. The
// flashlight entry is the exception: outside a game start, naming it also gives the player the
// flashlight.
void GameMechanics::UpdateUI(std::string name, bool gameStart) {
  if (name == item_keys::kAlmondWater) {
    SetVisible(Status(below::kAlmondWater), almondWater != 0);
    SetPressable(Status(below::kDrinkImage), almondWater != 0);
    SetCount(Status(below::kAlmondWaterCount), almondWater);
  } else if (name == item_keys::kBattery) {
    SetVisible(Status(below::kBattery), batteries != 0);
    SetCount(Status(below::kBatteryCount), batteries);
    // Pressable even at a count of 0, because CheckFlashlight calls this after loading the last
    // spare, when the charge is full again.
    SetPressable(Status(below::kFlashlightImage), true);
  } else if (name == item_keys::kKey) {
    SetVisible(Status(below::kKey), keys != 0);
    SetCount(Status(below::kKeyCount), keys);
  }
  // Follows the visibility changes above, which decide the chips that take up room in the row.
  if (name == item_keys::kAlmondWater || name == item_keys::kBattery || name == item_keys::kKey)
    CloseUpChips(Status(below::kAlmondWater), Status(below::kBattery), Status(below::kKey));
  if (name == "Drink") {
    // Whole-number division: a maximum of 125 gives 62, so the button is due at 62 or less.
    const int halfMaximum = SanityMaximum() / 2;
    const bool low = sanity <= static_cast<float>(halfMaximum);
    SetVisible(Status(below::kDrinkButton), low || CurrentLevel().differentSanityUsage);
    // One heartbeat at a time: it runs until sanity is back above half.
    if (low && SoundPlayer::current() && !heartbeat_) heartbeat_ = StartRoutine(SoundPlayer::current()->Heartbeat());
  } else if (name == item_keys::kFlashlight) {
    if (!gameStart) flashlight = true;
    SetVisible(Status(below::kFlashlightButton), flashlight);
  }
}

// 1 is calm and 0 the worst. At 1 the colour is black with intensity 0.4, at 0.5 half red with
// 0.425, and at 0 full red with 0.45.
void GameMechanics::ChangeVignette(float t) {
  auto* pp = cam ? cam->GetComponent<engine::PostProcessing>() : nullptr;
  if (!pp || !pp->vignette.enabled) return;
  const float u = std::clamp(t, 0.f, 1.f);
  pp->vignette.color = Color(1.f - u, 0.f, 0.f, 1.f);
  pp->vignette.intensity = 0.45f - 0.05f * u;
}

// ---- almond water

engine::Routine GameMechanics::Recover(int add) {
  // Lifts the running block at once, while stamina is still rising, and sets `recover` so that the
  // step methods stop changing what this routine drives.
  runningBlocked = false;
  recover = true;
  const int maximum = SanityMaximum();
  float oldSanity = sanity;
  // The goal is capped at the maximum: 80 plus 50 with a maximum of 100 aims for 100.
  float newSanity = std::min(sanity + static_cast<float>(add), static_cast<float>(maximum));
  float lastSeen = sanity;
  const float oldStamina = stamina;
  // Step i blends to i / kRecoverySteps, so the last step reaches the goal itself.
  for (int i = 1;; ++i) {
    const float t = static_cast<float>(i) / kRecoverySteps;
    if (!CurrentLevel().differentSanityUsage) {
      // An entity's hit since the last step carries through the recovery.
      if (sanity != lastSeen) {
        // Both ends of the curve shift by the loss, so the blend goes on without a jump.
        // Recovering from 40 to 70, a hit of 10 turns the curve into 30 to 60.
        const float lost = lastSeen - sanity;
        oldSanity -= lost;
        newSanity -= lost;
      }
      sanity = SmoothStep(oldSanity, newSanity, t);
      SetBar(below::kSanityBar, sanity);
      TintSanity();
      const float half = HalfSanity();
      ChangeVignette(half > 0.f ? sanity / half : 0.f);
      // Remembers what this routine wrote, so that a different value at the next step must come
      // from elsewhere.
      lastSeen = sanity;
    }
    // Outside the sanity branch, so on levels with their own sanity rule the drink still restores
    // stamina.
    stamina = SmoothStep(oldStamina, static_cast<float>(StaminaMaximum()), t);
    SetBar(below::kStaminaBar, stamina);
    co_await engine::NextPhysicsStep{};
    // Tested straight after the wait and before any write, so the new game's fresh meters are not
    // overwritten by the old curve.
    if (!recover) co_return;  // a new game started
    if (i + 1 > kRecoverySteps) {
      // Hands the meters back to CheckStamina and CheckSanity.
      recover = false;
      co_return;
    }
  }
}

// ---- item weights for the furnishing

InventoryCounts GameMechanics::Inventory() const {
  // A copy taken at the moment of the call; later changes to the counts do not reach it.
  InventoryCounts c;
  c.galacticSlushies = galacticSlushies;
  c.almondWater = almondWater;
  c.batteries = batteries;
  c.keys = keys;
  c.flashlight = flashlight;
  return c;
}

// Worked out anew on each call, because the weights depend on what the player carries and on how
// long the game has run.
std::vector<int> GameMechanics::GetItemSpawnrate() const {
  return ItemSpawnWeights(CurrentLevel().items, Inventory(), PlayState::Playtime());
}

// ---- other managers


bool GameMechanics::LevelRuleSanity(float& out) const { return PlayState::LevelRuleSanity(out); }

// Tells whether the light is lit, which can be false while the player owns a flashlight.
bool GameMechanics::FlashlightOn() const { return flashlightComponent && flashlightComponent->enabled(); }

// False as long as there is no input manager.
bool GameMechanics::Running() const { return InputManager::instance && InputManager::instance->running; }

void GameMechanics::Inspect(engine::FieldList& f) {
  // The nodes can be missing, so each path is read through a check and shown as an empty string
  // without one.
  f.AddReadOnly("cam", [this] { return cam ? cam->node().Path() : std::string(); }, "node");
  f.AddReadOnly("uiAct", [this] { return uiAct ? uiAct->Path() : std::string(); }, "node");
  f.AddReadOnly("uiStatus", [this] { return uiStatus ? uiStatus->Path() : std::string(); }, "node");
  f.AddList("interactionIcons", interactionIcons);
  f.AddReadOnly("interactionObject", [this] {
    return interactionObject ? nlohmann::json(interactionObject->Path()) : nlohmann::json(nullptr);
  }, "node");
  f.Add("stamina", stamina);
  f.Add("runningBlocked", runningBlocked);
  f.Add("sanity", sanity);
  f.Add("recover", recover);
  f.Add("flashlight", flashlight);
  f.Add("flashlightBattery", flashlightBattery);
  f.AddReadOnly("flashlightOn", [this] { return flashlightComponent && flashlightComponent->enabled(); }, "bool");
  f.Add("galacticSlushies", galacticSlushies);
  f.Add("almondWater", almondWater);
  f.Add("batteries", batteries);
  f.Add("keys", keys);
  f.Add("hidden", hidden);
  f.AddReadOnly("itemSpawnrate", [this] { return GetItemSpawnrate(); }, "list");
}

}  // namespace quarnel
