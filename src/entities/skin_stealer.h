#pragma once
// The Skin Stealer: a walker that wanders the rooms at walking pace, chases as soon as it sees
// the player (screaming at most once every 15 seconds), bites for 75 sanity within two units,
// and when the sight breaks tracks the player a few seconds, then walks to where they were. A
// search that finds nobody is an escape: it lets go of the player and wanders on.
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "entities/walker.h"

namespace engine {
class Animator;
}

namespace quarnel {

class EntitySkinStealer : public engine::Behaviour<EntitySkinStealer, WalkerEntity> {
 public:
  // ---- fields, in their declared order (after the walker's)
  float lastScream = kNeverScreamed;      // game seconds of the last chase's scream
  engine::Ref<engine::Animator> animator; // "Speed" shows the measured movement

  // ---- lifecycle
  void Start() override;
  void OnEnable() override;

  // ---- status routines
  engine::Routine Status0Routine(bool gotoPlayer);  // wander; the first leg may lead to the player
  engine::Routine Status1Routine();                 // chase, scream and bite
  engine::Routine Status2Routine();                 // track, then search the player's last place

  // Whether a wander begins with a leg to the player: every fifth registered entity, and one
  // never registered (number 0).
  static bool LeadsToPlayer(int32_t entityNumber) { return entityNumber % 5 == 0; }

  // ---- constants
  static constexpr float kNeverScreamed = -1000.f;   // so that the next chase screams at once
  static constexpr double kLegSeconds = 10.0;        // a wander leg ends after this at the latest
  static constexpr float kWanderUnits = 15.f;        // reach of a random leg along x and height
  static constexpr float kPointUnits = 15.f;         // reach of the mesh around a target
  static constexpr float kVanishUnits = 30.f;        // a hidden player this near makes it vanish
  static constexpr double kTakeSlotSeconds = 0.3;
  static constexpr double kScreamSeconds = 15.0;     // at most one scream this often
  static constexpr float kBiteUnits = 2.f;
  static constexpr int32_t kBiteDamage = 75;
  static constexpr double kAfterBiteSeconds = 1.5;
  static constexpr double kChasePassSeconds = 0.25;
  static constexpr int kTrackPasses = 8;             // up to 4 s at runspeed after the sight breaks
  static constexpr double kTrackPassSeconds = 0.5;
  static constexpr float kSearchArrivalUnits = 2.f;
  static constexpr size_t kIdleRecord = 1;           // records whose first sources the sound tests check
  static constexpr size_t kAttackRecord = 2;

  void Inspect(engine::FieldList& fields) override;
  std::string TypeName() const override { return "EntitySkinStealer"; }
  std::string HarmCause() const override { return "death_cause_skinstealer"; }

 protected:
  // Seeing the player: chase; else not holding the slot: wander; else track and search.
  void SpeciesStep() override;

 private:
  bool RecordSounds(size_t index) const;  // the first source of that record is playing
};

}  // namespace quarnel
