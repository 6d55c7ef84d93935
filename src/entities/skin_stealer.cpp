/*
 * Drives the Skin Stealer through three routines: wandering, chasing, and tracking followed by a
 * search. SpeciesStep picks one from two facts, whether it sees the player and whether it holds
 * the attacker slot. The chase takes the slot and leaves it held when it ends, which is how the
 * next choice knows to track instead of wander. Each routine empties activeRoutine as it finishes.
 */
#include "entities/skin_stealer.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/animator.h"
#include "entities/entity_manager.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Vec3;

void EntitySkinStealer::Start() {
  Initialize();
  animator = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
  fixedLastPos = node().position();
}

void EntitySkinStealer::OnEnable() {
  activeRoutine = {};
  StopAllSounds();
}

// Sight outranks the slot. The lead to the player is worked out for each new wander, so entity 10
// starts every one of them towards the player and entity 7 none.
void EntitySkinStealer::SpeciesStep() {
  if (entitySeesPlayer) activeRoutine = StartRoutine(Status1Routine());
  else if (!HoldsSlot()) activeRoutine = StartRoutine(Status0Routine(LeadsToPlayer(entityNumber)));
  else activeRoutine = StartRoutine(Status2Routine());
}

// A missing record, or one without sources, counts as silent.
bool EntitySkinStealer::RecordSounds(size_t index) const {
  if (index >= sounds.size() || sounds[index].sources.empty()) return false;
  const engine::AudioSource* first = sounds[index].sources[0].get();
  return first && first->isPlaying();
}

engine::Routine EntitySkinStealer::Status0Routine(bool gotoPlayer) {
  SetAgentSpeed(walkspeed);
  double legStart = time().gameTime;
  while (active && !entitySeesPlayer) {
    // A new leg begins when there is no path, when ten seconds have passed or on arrival; the
    // clock restarts only after the pause and the new destination.
    if (!AgentHasPath() || time().gameTime >= legStart + kLegSeconds || AgentRemainingDistance() <= AgentStoppingDistance()) {
      co_await engine::WaitSeconds{static_cast<double>(random().Range(1, 3))};
      if (!RecordSounds(kIdleRecord)) PlaySound(sound_names::kSkinStealerIdle);
      Vec3 target = PlayerPosition();
      if (!gotoPlayer) {
        // Legs run along the world's x axis and in height, never along z.
        const engine::Vec2 c = random().InsideUnitCircle();
        target = node().position() + Vec3(kWanderUnits * c.x, kWanderUnits * c.y, 0.f);
      }
      // With no mesh point in reach of the target, its own position serves as the destination.
      Vec3 destination = node().position();
      if (auto p = NearestMeshPoint(target, kPointUnits)) destination = *p;
      else engine::Log::Info("No path found!");
      SetDestination(destination);
      legStart = time().gameTime;
      gotoPlayer = false;
    }
    if (playerHidden && !playerTurnedToEntity && distance <= kVanishUnits) EntityAppearance(false, false);
    co_await engine::NextPhysicsStep{};
  }
  StopAgent();
  activeRoutine = {};
}

engine::Routine EntitySkinStealer::Status1Routine() {
  ReportEncounter("Skin Stealer");
  SetAgentSpeed(runspeed);
  // When it sees the player again while still holding the slot, it skips this delay.
  if (!HoldsSlot()) {
    if (EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, true);
    co_await engine::WaitSeconds{kTakeSlotSeconds};
  }
  // After a scream at 20 seconds, chases stay without one until 35. The start value of -1000 lets
  // the first through even at time 0.
  if (time().gameTime >= lastScream + kScreamSeconds) {
    PlaySound(sound_names::kSkinStealerAttack);
    Scare();
    lastScream = static_cast<float>(time().gameTime);
  }
  // Only something standing between the two ends the chase; after a bite the next comes 1.75
  // seconds later at the earliest.
  while (!colliderBetween) {
    SetDestination(PlayerPoint(kPointUnits));
    if (distance <= kBiteUnits) {
      HitPlayer(kBiteDamage);
      co_await engine::WaitSeconds{kAfterBiteSeconds};
    }
    // The idle sound waits until neither the idle nor the attack record is playing, so it does not
    // start over the scream.
    if (!RecordSounds(kIdleRecord) && !RecordSounds(kAttackRecord)) PlaySound(sound_names::kSkinStealerIdle);
    co_await engine::WaitSeconds{kChasePassSeconds};
  }
  activeRoutine = {};
}

engine::Routine EntitySkinStealer::Status2Routine() {
  // Still at runspeed from the chase, it runs after where the player really is for a while.
  for (int i = 0; i < kTrackPasses; ++i) {
    SetDestination(PlayerPoint(kPointUnits));
    // Seeing the player cuts the tracking short, but the search below is still run.
    if (entitySeesPlayer) break;
    co_await engine::WaitSeconds{kTrackPassSeconds};
  }
  bool escaped = false;
  co_await SearchPlayerPoint("Skin Stealer", kPointUnits, kSearchArrivalUnits, escaped);
  // After an escape the next chase screams at once, without waiting out the rest of the 15
  // seconds.
  if (escaped) lastScream = kNeverScreamed;
  activeRoutine = {};
}

void EntitySkinStealer::Inspect(engine::FieldList& f) {
  Entity::Inspect(f);
  f.AddReadOnly("fixedMoveSpeed", [this] { return std::vector<float>{fixedMoveSpeed.x, fixedMoveSpeed.y, fixedMoveSpeed.z}; }, "list");
  f.AddReadOnly("fixedLastPos", [this] { return std::vector<float>{fixedLastPos.x, fixedLastPos.y, fixedLastPos.z}; }, "list");
  f.Add("lastScream", lastScream);
  f.AddReadOnly("activeRoutine", [this] { return static_cast<bool>(activeRoutine); }, "bool");
  f.AddReadOnly("speed", [this] { return animator ? animator->GetFloat("Speed") : 0.f; }, "float");
}

}  // namespace quarnel
