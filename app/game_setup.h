#pragma once
// Everything the game adds to the engine before a run: component and asset types, engine
// subsystems in order, and the builder of the one scene.
namespace engine {
class App;
}

namespace quarnel {
void SetUpGame(engine::App& app);
}  // namespace quarnel
