#pragma once
// What keeps the player alive or not: stamina, sanity and the flashlight's battery, the items
// carried, the status display that shows them and the red vignette of low sanity (in
// game_mechanics.cpp); and the player's hands: the interaction ray and its prompt, picking up
// items, keys on locked doors, doors and vents into other levels, drinking, the flashlight and
// hiding in lockers (in interaction.cpp).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game_base/manager.h"
#include "game_base/player_state.h"
#include "game_base/update_order.h"
#include "game_base/item_weights.h"

namespace engine {
class Camera;
class Light;
}  // namespace engine

namespace quarnel {

class GameMechanics : public Manager<GameMechanics>, public engine::Inspectable, public PlayerState {
 public:
  static constexpr const char* kName = "GameMechanics";

  // ---- fields, in their declared order
  engine::Ref<engine::Camera> cam;         // "Player/Main Camera"; its post-processing carries the vignette
  engine::NodeRef uiAct;                   // the interaction prompt "GUI/PlayUI/Interaction"
  engine::NodeRef uiStatus;                // the status display "GUI/PlayUI/Display"
  std::vector<std::string> interactionIcons{"hand", "lock", "door", "locker"};  // item, locked, open entrance, hiding place
  engine::NodeRef interactionObject;       // the current interaction target
  float stamina = 0;                       // 0 .. stamina maximum; may dip a little below 0
  bool runningBlocked = false;             // running forbidden after exhaustion
  float sanity = 0;                        // below 0 after an entity's hit: dead
  bool recover = false;                    // an almond-water recovery is running
  bool flashlight = false;                 // a flashlight is owned
  float flashlightBattery = 0;             // charge in the flashlight
  engine::Ref<engine::Light> flashlightComponent;  // "Flashlight" under the camera; enabled = on
  int galacticSlushies = 0;                // found in this game
  int almondWater = 0;
  int batteries = 0;                       // spares
  int keys = 0;
  bool hidden = false;                     // in a hiding place

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kMechanics; }
  void AfterAwake() override;
  void Start() override;
  void FixedUpdate() override;
  void BeforeDestroy() override;

  // ---- meters (game_mechanics.cpp)
  void StartNewGame();  // reset meters and inventory for a new game
  void CheckStamina();
  void CheckSanity();
  void CheckFlashlight();
  void UpdateUI(std::string name, bool gameStart);  // refresh one part of the status display
  void ChangeVignette(float t);                     // t: sanity over half sanity
  engine::Routine Recover(int add);                 // run it on this component
  // The maxima from the saved profile: stamina, sanity, battery capacity.
  int StaminaMaximum() const;
  int SanityMaximum() const;
  int BatteryCapacity() const;
  float HalfSanity() const { return SanityMaximum() * 0.5f; }

  // The weights of the current level's items for what is carried now, for the furnishing.
  std::vector<int> GetItemSpawnrate() const;
  InventoryCounts Inventory() const override;

  // ---- the player as the other managers see it (PlayerState)
  bool Hidden() const override { return hidden; }
  bool FlashlightOn() const override;
  bool Running() const override;
  float Sanity() const override { return sanity; }
  void SetSanity(float value) override { sanity = value; }

  // ---- hands (interaction.cpp)
  void InteractionRay();
  void Interact();
  void InteractWithItem(std::string itemName);
  void Hide(bool startNewGame);

  // ---- constants
  static constexpr float kStaminaRegenPerStep = 0.4f;
  static constexpr float kUnblockStamina = 30.f;
  static constexpr float kSanityDrainPerStep = 0.015f;
  static constexpr float kPlaytimeDrainDivisor = 8000.f;
  static constexpr float kBatteryDrainPerStep = 0.05f;
  static constexpr int kRecoverySteps = 100;
  static constexpr float kRayUnits = 1.5f;
  static constexpr float kTriggerReachUnits = 0.28f;
  static constexpr float kFieldOfView = 65.f;
  static constexpr float kHiddenFieldOfView = 20.f;

  void Inspect(engine::FieldList& fields) override;

 private:
  engine::Node* Status(const char* path) const;  // below "GUI/PlayUI/Display"
  void SetBar(const char* path, float value, bool setMaximum = false);
  void TintSanity();
  void ShowFlashlightState();  // the flashlight button shows whether the light is on
  void ShowPrompt(const std::string& label, int icon);
  void HidePrompt();
  bool promptShown() const;
  void PickUp(engine::Node* item);
  void LevelTransition(const std::string& levelName, bool doorSound);
  // The level rules' own sanity, for levels that compute it; none until the level rules exist.
  bool LevelRuleSanity(float& out) const;
  void AddBindings(engine::Bindings& b) override;

  engine::RoutineHandle heartbeat_;  // the heartbeat started at low sanity, while it beats
};

}  // namespace quarnel
