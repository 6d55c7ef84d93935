#pragma once
// Notifications about the scene as a whole, raised by the app.
#include <cstddef>
#include <functional>

namespace engine {

class Scene;

// "A scene has finished loading": raised by the app once it has built the scene and before
// the scene's first frame. Handlers may add or remove handlers; those removed during a raise
// are not called, those added are called from the next raise on. An exception in a handler is
// logged and the others still run.
class SceneEvents {
 public:
  using SceneLoadedHandler = std::function<void(Scene& scene)>;
  static int AddSceneLoaded(SceneLoadedHandler handler);  // the id that removes it again (never 0)
  static void RemoveSceneLoaded(int id);
  static void RaiseSceneLoaded(Scene& scene);
  static size_t sceneLoadedHandlerCount();
};

}  // namespace engine
