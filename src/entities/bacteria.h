#pragma once
// The Bacteria: a walker that hunts the player on its own once registered, chases for at least
// 18 seconds once it has seen them, bites for 75 sanity within two units, then searches where
// the player was; finding nobody there, it reports the escape, vanishes and is destroyed.
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "entities/walker.h"

namespace engine {
class Animator;
}

namespace quarnel {

class EntityBacteria : public engine::Behaviour<EntityBacteria, WalkerEntity> {
 public:
  // ---- fields, in their declared order (after the walker's)
  float followStartTime = 0.f;            // game seconds: the current chase lasts 18 s from here
  bool gotoPlayer = false;                // hunts without having seen the player
  engine::Ref<engine::Animator> animator; // "Speed" shows the measured movement
  bool deactivated = false;               // gave up: its physics steps do nothing until destroyed

  // ---- lifecycle
  void Start() override;
  void OnEnable() override;

  // ---- status routines
  engine::Routine Status0Routine();  // roam, or hunt the player's position
  engine::Routine Status1Routine();  // chase and bite
  engine::Routine Status2Routine();  // search the player's last position

  // ---- constants
  static constexpr float kHuntSpeedBonus = 3.5f;     // the hunt runs at runspeed + this
  static constexpr double kLegSeconds = 10.0;        // a hunting leg re-aims at the latest after this
  static constexpr float kPlayerPointUnits = 15.f;   // reach of the player's point on the mesh
  static constexpr double kChaseSeconds = 18.0;      // a chase ignores blocked sight this long
  static constexpr float kBiteUnits = 2.f;
  static constexpr int32_t kBiteDamage = 75;
  static constexpr double kAfterBiteSeconds = 1.5;
  static constexpr double kChasePassSeconds = 0.25;
  static constexpr float kSearchArrivalUnits = 2.f;
  static constexpr float kDestroyAfterEscapeSeconds = 8.f;
  static constexpr size_t kSoundCheckRecord = 1;     // the record whose first source the sound check tests

  void Inspect(engine::FieldList& fields) override;
  std::string TypeName() const override { return "EntityBacteria"; }
  std::string HarmCause() const override { return "death_cause_bacteria"; }

 protected:
  bool FrameRuns() const override { return !deactivated; }
  // Not holding the slot: roam or hunt; holding it and seeing the player: chase; else search.
  void SpeciesStep() override;

 private:
  void SoundCheck();                 // "Bacteria Attack" unless the checked record still sounds
};

}  // namespace quarnel
