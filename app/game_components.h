#pragma once
// The game's component types, by the names content uses.
namespace engine {
class ContentDb;
}

namespace quarnel {
void RegisterGameComponents(engine::ContentDb& db);
}  // namespace quarnel
