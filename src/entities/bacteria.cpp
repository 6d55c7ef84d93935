/*
 * Drives one enemy through three coroutines: waiting or hunting, chasing and biting a seen player,
 * and searching after losing sight. SpeciesStep picks the coroutine from whether the entity holds
 * a slot and sees the player, and keeps its handle in activeRoutine. Each coroutine clears that
 * handle as it ends. Start decides through gotoPlayer whether the first one hunts or just waits
 * for the player to come into view.
 */
#include "entities/bacteria.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/animator.h"
#include "entities/entity_manager.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Node;
using engine::Vec3;

void EntityBacteria::Start() {
  Initialize();
  animator = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
  Node* parent = node().parent();
  if (!parent || parent->name() != scene_paths::kEntities) {
    // Authored inside a room template: its room is the fifth ancestor, and it files itself
    // under "Entities" where the population rules find it. It is not numbered and does not hunt.
    Node* room = &node();
    // Must run before SetParent below, which cuts the link to the room. With fewer than five
    // ancestors the walk ends on null and currentRoom is null.
    for (int i = 0; i < 5 && room; ++i) room = room->parent();
    currentRoom = room;
    if (Node* entities = scene().Find(scene_paths::kEntities)) node().SetParent(entities);
    if (SlotEmpty()) EntityAppearance(true, true);
  } else {
    gotoPlayer = true;
  }
  fixedLastPos = node().position();
}

void EntityBacteria::OnEnable() {
  activeRoutine = {};
  StopAllSounds();
}

// The slot check comes first, so an entity without one gets Status0Routine even while it sees the
// player; that routine then skips its loop and ends at once.
void EntityBacteria::SpeciesStep() {
  if (!HoldsSlot()) activeRoutine = StartRoutine(Status0Routine());
  else if (entitySeesPlayer) activeRoutine = StartRoutine(Status1Routine());
  else activeRoutine = StartRoutine(Status2Routine());
}

void EntityBacteria::SoundCheck() {
  // The size test guards the index. Callers run this on every pass, so a first source still
  // playing must return early or the sound would be started over and over.
  if (sounds.size() > kSoundCheckRecord && !sounds[kSoundCheckRecord].sources.empty()) {
    engine::AudioSource* first = sounds[kSoundCheckRecord].sources[0].get();
    if (first && first->isPlaying()) return;
  }
  PlaySound(sound_names::kBacteriaAttack);
}

engine::Routine EntityBacteria::Status0Routine() {
  SetAgentSpeed(runspeed + kHuntSpeedBonus);
  double legStart = time().gameTime;
  if (gotoPlayer) {
    if (EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, true);
    PlaySound(sound_names::kBacteriaAttack);
  }
  while (active && !entitySeesPlayer) {
    if (gotoPlayer) {
      // A new leg starts when there is no path, the leg ran out of time, or the agent arrived.
      if (!AgentHasPath() || time().gameTime >= legStart + kLegSeconds ||
          AgentRemainingDistance() <= AgentStoppingDistance()) {
        co_await engine::WaitSeconds{static_cast<double>(random().Range(1, 3))};
        Vec3 target = node().position();
        if (auto p = NearestMeshPoint(PlayerPosition(), kPlayerPointUnits)) target = *p;
        else engine::Log::Info("No path found!");
        SetDestination(target);
        // Reset after the pause, so the waiting time does not count against the new leg.
        legStart = time().gameTime;
      }
      SoundCheck();
      if (!HoldsSlot() && EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, true);
    }
    co_await engine::NextPhysicsStep{};
  }
  StopAgent();
  activeRoutine = {};
}

engine::Routine EntityBacteria::Status1Routine() {
  ReportEncounter("Bacteria");
  SetAgentSpeed(runspeed);
  followStartTime = static_cast<float>(time().gameTime);
  while (true) {
    // Both conditions are needed: followStartTime is never renewed in the loop, so once
    // kChaseSeconds have passed, the first pass with a collider between ends the chase.
    if (colliderBetween && time().gameTime >= followStartTime + kChaseSeconds) break;
    SetDestination(PlayerPoint(kPlayerPointUnits));
    if (distance <= kBiteUnits) {
      HitPlayer(kBiteDamage);
      co_await engine::WaitSeconds{kAfterBiteSeconds};
    }
    SoundCheck();
    co_await engine::WaitSeconds{kChasePassSeconds};
  }
  activeRoutine = {};
}

engine::Routine EntityBacteria::Status2Routine() {
  bool escaped = false;
  co_await SearchPlayerPoint("Bacteria", kPlayerPointUnits, kSearchArrivalUnits, escaped);
  if (escaped) {
    EntityAppearance(false, false);
    deactivated = true;
    scene().Destroy(&node(), kDestroyAfterEscapeSeconds);
  }
  activeRoutine = {};
}

void EntityBacteria::Inspect(engine::FieldList& f) {
  Entity::Inspect(f);
  f.AddReadOnly("fixedMoveSpeed", [this] { return std::vector<float>{fixedMoveSpeed.x, fixedMoveSpeed.y, fixedMoveSpeed.z}; }, "list");
  f.AddReadOnly("fixedLastPos", [this] { return std::vector<float>{fixedLastPos.x, fixedLastPos.y, fixedLastPos.z}; }, "list");
  f.Add("followStartTime", followStartTime);
  f.Add("gotoPlayer", gotoPlayer);
  f.AddReadOnly("activeRoutine", [this] { return static_cast<bool>(activeRoutine); }, "bool");
  f.Add("deactivated", deactivated);
  f.AddReadOnly("speed", [this] { return animator ? animator->GetFloat("Speed") : 0.f; }, "float");
}

}  // namespace quarnel
