/*
 * Drives an entity that gets behind the player unseen and then holds a staring match with them, as
 * two coroutines. The approach takes the attacker slot, warps the hidden body onto the mesh and
 * shows it; the encounter is a state machine that ends by giving the slot back.
 * StalkerEntity::SpeciesStep starts one or the other by whether the slot is held, and each clears
 * activeRoutine when it ends. The attacking flag ties the charge to the overlay, which
 * WhileHoldingSlot tints from the current distance.
 */
#include "entities/smiler.h"

#include <algorithm>
#include <optional>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "entities/entity_manager.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Vec3;

// The span is negative, so the quotient grows as the distance shrinks: at 2.1 units it is (2.1 -
// 3) / -1.8 = 0.5.
float EntitySmiler::ChargeOverlayAlpha(float d) { return std::clamp((d - kWhiteClearUnits) / kWhiteSpanUnits, 0.f, 1.f); }

void EntitySmiler::Start() {
  Initialize();
  ShowModel(false);
  SetAgentSpeed(runspeed);
}

void EntitySmiler::OnDisable() {
  activeRoutine = {};
  attacking = false;
}

void EntitySmiler::WhileHoldingSlot() {
  if (attacking) TintOverlay(ChargeOverlayAlpha(distance));
}

Vec3 EntitySmiler::PointNearPlayer() const {
  if (auto p = NearestMeshPoint(PlayerPosition(), kPlacementUnits)) return *p;
  return node().position();
}

void EntitySmiler::TintOverlay(float alpha) { EntityEffect(engine::Color(1, 1, 1, 1), alpha); }

engine::Routine EntitySmiler::Status0Routine() {
  if (EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, true);
  std::optional<Vec3> spot;
  // The target is worked out afresh on each try, since the player may have moved during the
  // second's wait.
  while (!(spot = NearestMeshPoint(PlayerPosition() - kBehindUnits * PlayerForward(), kPlacementUnits)))
    co_await engine::WaitSeconds{1.0};
  WarpAgent(*spot);
  // The distance is measured at the start of each physics step: wait for one measured from
  // the new place, or the Smiler would show itself at once, five units behind the player.
  co_await engine::NextPhysicsStep{};
  while (distance < kRevealUnits) co_await engine::WaitSeconds{1.0};
  ShowModel(true);
  SetAgentSpeed(runspeed);
  activeRoutine = {};
}

engine::Routine EntitySmiler::Status1Routine() {
  enum class Phase { Lurk, Stare, Charge, End };
  Phase phase = Phase::Lurk;
  starePauses = 0;
  while (phase != Phase::End) {
    switch (phase) {
      case Phase::Lurk: {
        if (playerSeesEntity) {
          ReportEncounter("Smiler");
          StopAgent();
          PlaySound(sound_names::kSmilerIdle);
          starePauses = 0;
          phase = Phase::Stare;
          break;
        }
        const auto near = NearestMeshPoint(PlayerPosition(), kPlacementUnits);
        // Between 2 and 3 units it neither walks nor jumps back, but stands still.
        if (distance >= kLurkCloseUnits && !playerTurnedToEntity && near) SetDestination(*near);
        else StopAgent();
        if (distance < kTooCloseUnits) {
          // Too close without being seen: slip back behind the player and wait there.
          ShowModel(false);
          std::optional<Vec3> spot;
          while (!(spot = NearestMeshPoint(PlayerPosition() - kBehindUnits * PlayerForward(), kPlacementUnits)))
            co_await engine::WaitSeconds{1.0};
          WarpAgent(*spot);
          ShowModel(true);
        }
        if (distance > triggerRadius || playerHidden) {
          phase = Phase::End;
          break;
        }
        co_await engine::WaitSeconds{kLurkPassSeconds};
        break;
      }
      case Phase::Stare: {
        // A wall in the way also leads to Charge, which tests colliderBetween first and gives up
        // after 0.2 seconds.
        if (!playerSeesEntity || colliderBetween) {
          phase = Phase::Charge;
          break;
        }
        if (random().Value() <= kIdleChance) PlaySound(sound_names::kSmilerIdle);
        // Creeping needs at least 4 pauses, 1 second of staring, behind it; turning the flashlight
        // off stops it again.
        if (starePauses >= kStarePausesBeforeCreep && PlayerFlashlightOn()) {
          if (!AgentHasPath()) {
            co_await engine::WaitSeconds{1.0};
            SetAgentSpeed(walkspeed);
            SetDestination(PointNearPlayer());
          }
        } else if (AgentHasPath()) {
          StopAgent();
        }
        // Pauses 0 to 11 make 12 waits of 0.25 seconds, 3 in all besides the creep's own wait; the
        // next pass charges.
        if (distance >= kTooCloseUnits && starePauses <= kLastStarePause) {
          co_await engine::WaitSeconds{kStarePauseSeconds};
          ++starePauses;
        } else {
          phase = Phase::Charge;
        }
        break;
      }
      case Phase::Charge: {
        if (colliderBetween) {
          co_await engine::WaitSeconds{kGiveUpSeconds};
          phase = Phase::End;
          break;
        }
        PlaySound(sound_names::kSmilerAttack);
        Scare();
        attacking = true;
        SetAgentSpeed(runspeed);
        while (true) {
          // Hiding is tested before the kill distance, so a player hidden in time survives even
          // within 1.2 units. Walls no longer matter once the charge has begun.
          if (playerHidden) {
            co_await engine::WaitSeconds{kGiveUpSeconds};
            break;
          }
          SetDestination(PointNearPlayer());
          if (distance <= kKillUnits) {
            InstantKillPlayer();
            break;
          }
          co_await engine::NextPhysicsStep{};
        }
        phase = Phase::End;
        break;
      }
      case Phase::End:
        break;
    }
  }
  if (EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, false);
  // Cleared before the overlay is, or WhileHoldingSlot could tint it again.
  attacking = false;
  EntityAppearance(false, false);
  StopAgent();
  TintOverlay(0.f);
  activeRoutine = {};
}

void EntitySmiler::Inspect(engine::FieldList& f) {
  Entity::Inspect(f);
  f.Add("attacking", attacking);
  f.Add("starePauses", starePauses);
  f.AddReadOnly("activeRoutine", [this] { return static_cast<bool>(activeRoutine); }, "bool");
}

}  // namespace quarnel
