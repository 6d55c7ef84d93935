/*
 * Registers the level event manager as a component under the name content uses.
 */
#include "levels/level_components.h"

#include "engine/content/content_db.h"
#include "levels/level_event_manager.h"

namespace quarnel {

void RegisterLevelComponents(engine::ContentDb& db) { db.components().Register<LevelEventManager>("LevelEventManager"); }

}  // namespace quarnel
