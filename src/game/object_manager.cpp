/*
 * Keeps the static instance pointer, cleared only by the object it points to.
 */
#include "game/object_manager.h"

namespace quarnel {

ObjectManager* ObjectManager::instance = nullptr;

void ObjectManager::Awake() { instance = this; }

void ObjectManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace quarnel
