/*
 * Passes the animator a look target, testing active beside entitySeesPlayer because
 * Entity::UpdateStatus stops refreshing that flag while the entity is inactive.
 */
#include "entities/entity_look.h"

#include "engine/render/animator.h"
#include "entities/entity.h"

namespace quarnel {

void EntityLook::Update() {
  const Entity* e = GetComponent<Entity>();
  engine::Animator* a = GetComponent<engine::Animator>();
  if (!e || !a) return;
  const engine::Node* p = e->player.get();
  if (!p) {
    a->SetLookTarget(engine::Vec3(0.f), false);
    return;
  }
  a->SetLookTarget(p->position() + engine::Vec3(0, eyeHeightUnits, 0), e->active && e->entitySeesPlayer);
}

}  // namespace quarnel
