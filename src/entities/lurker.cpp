/*
 * Plays the Lurker's hunt as two routines and keeps its type. Start settles the type and hides the
 * model; Status0Routine then takes the attacker slot, warps behind the player and shows the body,
 * and Status1Routine runs the encounter and gives the slot back at its end. The type decides the
 * eyes, the agent speed, the pace of the darkness and whether a lunge kills. Both routines empty
 * activeRoutine when they finish.
 */
#include "entities/lurker.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/mesh_renderer.h"
#include "entities/entity_manager.h"
#include "game_base/scene_names.h"
#include "game_base/player_state.h"

namespace quarnel {

using engine::Vec3;

// A type out of range gets the nearest row, so the lookup stays inside the table.
const EntityLurker::TypeTraits& EntityLurker::Traits(int32_t type) {
  static const TypeTraits kTypes[3] = {
      {1.f, 80.f, 0.008f},
      {1.25f, 100.f, 0.01f},
      {1.5f, 150.f, 0.012f},
  };
  return kTypes[std::clamp(type, 0, 2)];
}

// With a first draw of 0.7, a second of 0.75 gives type 1 and one of 0.8 gives type 2. Overall the
// chances are 0.6, 0.3 and 0.1.
int32_t EntityLurker::DrawType(float first, float second) {
  if (first <= kTypeZeroChance) return 0;
  return second <= kTypeOneShare ? 1 : 2;
}

// Eyes without a material entry, node or renderer are skipped, but the speed is set regardless: a
// runspeed of 6 becomes 4 for type 2.
void EntityLurker::SetType(int32_t type) {
  lurkerType_ = std::clamp(type, 0, 2);
  if (static_cast<size_t>(lurkerType_) < eyeMaterials.size())
    for (const char* eye : template_names::kLurkerEyes)
      if (engine::Node* n = node().Find(eye))
        if (auto* r = n->GetComponent<engine::MeshRenderer>()) r->material = eyeMaterials[lurkerType_];
  SetAgentSpeed(runspeed / Traits(lurkerType_).speedDivisor);
}

void EntityLurker::Start() {
  Initialize();
  if (typeChosen_) {
    SetType(lurkerType_);  // the speed again: the agent is known only since Initialize
  } else {
    // The second number is drawn only when the first one did not settle the type.
    const float first = random().Value();
    SetType(first <= kTypeZeroChance ? 0 : DrawType(first, random().Value()));
  }
  ShowModel(false);
}

void EntityLurker::OnDisable() { activeRoutine = {}; }


void EntityLurker::Darken(float alpha) { EntityEffect(engine::Color(0, 0, 0, 1), alpha); }

bool EntityLurker::PlayerRunning() const { return PlayerState::current() && PlayerState::current()->Running(); }

engine::Routine EntityLurker::Status0Routine() {
  if (random().Value() < kSightingChance) PlaySound(sound_names::kLurkerSighting);
  if (EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, true);
  co_await engine::WaitSeconds{kSettleSeconds};
  std::optional<Vec3> spot;
  // The player's place and facing are read anew on each try, so the spot follows a player who
  // moves during the wait.
  while (!(spot = NearestMeshPoint(PlayerPosition() - kBehindUnits * PlayerForward(), kPlacementUnits)))
    co_await engine::WaitSeconds{1.0};
  WarpAgent(*spot);
  // The distance is measured at the start of each physics step: wait for one measured from the
  // new place before deciding whether it is far enough to show itself.
  co_await engine::NextPhysicsStep{};
  while (distance < kFollowUnits) co_await engine::WaitSeconds{1.0};
  ShowModel(true);
  StopAgent();
  activeRoutine = {};
}

// Each phase names its successor and leaves the switch. Every path reaches End, so the cleanup
// after the loop serves them all.
engine::Routine EntityLurker::Status1Routine() {
  enum class Phase { Watch, Fade, Lunge, Darkness, End };
  Phase phase = Phase::Watch;
  while (phase != Phase::End) {
    switch (phase) {
      case Phase::Watch: {
        if (playerSeesEntity) {
          phase = Phase::Fade;
          break;
        }
        // It walks only from ten units or more and stands still when nearer. Between eight and ten
        // units it just watches.
        const auto near = NearestMeshPoint(PlayerPosition(), kPlacementUnits);
        if (distance >= kFollowUnits && near) SetDestination(*near);
        else StopAgent();
        if (distance < kNoticeCloseUnits && entitySeesPlayer) {
          phase = Phase::Fade;
          break;
        }
        if (distance > triggerRadius || playerHidden) {
          phase = Phase::End;
          break;
        }
        co_await engine::WaitSeconds{kWatchPassSeconds};
        break;
      }
      case Phase::Fade: {
        ReportEncounter("Lurker");
        StopAgent();
        PlaySound(sound_names::kLurkerIdle);
        const float T = Traits(lurkerType_).fadeSteps;
        // For type 0, T is 80, so i runs from 1 to 40 and the alpha ends at 40/80 = 0.5. That
        // equals kDarknessStart, so the Darkness phase goes on without a jump.
        for (int32_t i = 1; static_cast<float>(i) <= T * 0.5f; ++i) {
          Darken(static_cast<float>(i) / T);
          co_await engine::NextPhysicsStep{};
        }
        PlaySound(sound_names::kLurkerAttack);
        // The gaze is read after the fade, so a player who looks away during it gets the darkness
        // instead of the lunge.
        phase = playerSeesEntity ? Phase::Lunge : Phase::Darkness;
        break;
      }
      case Phase::Lunge: {
        Scare();
        if (engine::NavAgent* a = agent.get()) a->SetEnabled(false);
        for (int32_t i = 1; i <= kLungeSteps; ++i) {
          // Each step covers a share of the gap that is left: 1/15 at first, then 2/15 of the
          // rest, and all of it at step 15. The player's position is read every step, so moving
          // away does not avoid the strike.
          const float t = std::min(static_cast<float>(i) / kLungeSteps, 1.f);
          const Vec3 here = node().position();
          node().SetPosition(here + (PlayerPosition() - here) * t);
          Darken(static_cast<float>(i + 5) / 10.f);
          co_await engine::NextPhysicsStep{};
        }
        // Type 2 kills in any case, type 0 only when the flashlight is off, and type 1 never kills
        // by lunging.
        if (lurkerType_ == 2 || (lurkerType_ == 0 && !PlayerFlashlightOn())) InstantKillPlayer();
        else HitPlayer(0);
        co_await engine::WaitSeconds{kAfterStrikeSeconds};
        phase = Phase::End;
        break;
      }
      case Phase::Darkness: {
        EntityAppearance(true, false);
        int32_t n = kDarknessSteps;
        float darkness = kDarknessStart;
        const float rise = Traits(lurkerType_).darknessPerStep;
        // Standing still, type 0 climbs from 0.5 by 0.008 a step and is full after about 63 steps;
        // running all the time shakes it off after about 40. A player who alternates can outlast
        // the 150 steps, which ends the phase without a kill.
        while (true) {
          darkness = PlayerRunning() ? darkness - kRunningRelief : darkness + rise;
          Darken(darkness);
          if (n <= 0) break;
          --n;
          co_await engine::NextPhysicsStep{};
          if (darkness <= kShakenOff) break;
          if (darkness >= 1.f) {
            co_await engine::WaitSeconds{kAfterStrikeSeconds};
            InstantKillPlayer("death_cause_dark");
            break;
          }
        }
        phase = Phase::End;
        break;
      }
      case Phase::End:
        break;
    }
  }
  activeRoutine = {};
  if (EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, false);
  EntityAppearance(false, false);
  StopAgent();
  Darken(0.f);
}

void EntityLurker::Inspect(engine::FieldList& f) {
  Entity::Inspect(f);
  f.AddCustom({"lurkerType", "int", [this] { return nlohmann::json(lurkerType_); },
                [this](const nlohmann::json& j) {
                  if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() > 2)
                    throw std::invalid_argument("the Lurker's type is 0, 1 or 2, not " + j.dump());
                  // Set before Start runs, this flag keeps the draw from replacing the chosen
                  // type.
                  typeChosen_ = true;
                  SetType(j.get<int32_t>());
                }});
  f.AddReadOnly("eyeMaterials", [this] { return static_cast<int>(eyeMaterials.size()); }, "int");
  f.AddReadOnly("activeRoutine", [this] { return static_cast<bool>(activeRoutine); }, "bool");
}

}  // namespace quarnel
