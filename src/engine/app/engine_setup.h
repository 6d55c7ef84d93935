#pragma once
// The engine's part of a run: every engine component type content can name, and the engine
// subsystems (input, UI, physics, navigation, audio) installed on the scene in order.
namespace engine {
class App;
void SetUpEngine(App& app);
}  // namespace engine
