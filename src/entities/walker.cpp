/*
 * Feeds each step's displacement to the animator and runs the search that follows a lost chase,
 * which ends with the player seen or the attacker slot released.
 */
#include "entities/walker.h"

#include "engine/render/animator.h"
#include "entities/entity_manager.h"

namespace quarnel {

using engine::Vec3;

void WalkerEntity::MeasureMovement() {
  const Vec3 here = node().position();
  fixedMoveSpeed = here - fixedLastPos;
  fixedLastPos = here;
  if (engine::Animator* a = BodyAnimator()) a->SetFloat("Speed", glm::length(fixedMoveSpeed));
}

void WalkerEntity::HideWalkerBody() {
  if (!ModelShown()) return;
  ShowModel(false);
  if (engine::Animator* a = BodyAnimator()) a->SetFloat("Speed", 0.f);
}

Vec3 WalkerEntity::PlayerPoint(float reach) const {
  if (auto p = NearestMeshPoint(PlayerPosition(), reach)) return *p;
  return node().position();
}

// `escaped` is a reference written while the routine runs, so the caller's variable must outlive
// it.
engine::Routine WalkerEntity::SearchPlayerPoint(std::string speciesName, float reach, float arrival, bool& escaped) {
  escaped = false;
  SetAgentSpeed(walkspeed);
  SetDestination(PlayerPoint(reach));
  if (entitySeesPlayer) co_return;
  // A hidden player skips the wait for the walk, so the escape is reported at once.
  if (!playerHidden)
    co_await engine::Until{[this, arrival] { return entitySeesPlayer || AgentRemainingDistance() <= arrival; }};
  if (entitySeesPlayer) co_return;
  escaped = true;
  ReportEscape(speciesName);
  if (EntityManager::instance) EntityManager::instance->AddAttackingEntity(this, false);
}

}  // namespace quarnel
