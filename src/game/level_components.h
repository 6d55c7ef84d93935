#pragma once
// The level rules' component type, by the name content uses.
namespace engine {
class ContentDb;
}

namespace quarnel {
void RegisterLevelComponents(engine::ContentDb& db);  // "LevelEventManager"
}  // namespace quarnel
