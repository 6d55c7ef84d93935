/*
 * Enters LevelEventManager into the content database's component registry, under its own class
 * name.
 */
#include "game/level_components.h"

#include "engine/content/content_db.h"
#include "game/level_event_manager.h"

namespace quarnel {

void RegisterLevelComponents(engine::ContentDb& db) { db.components().Register<LevelEventManager>("LevelEventManager"); }

}  // namespace quarnel
