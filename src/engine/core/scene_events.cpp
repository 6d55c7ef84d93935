#include "engine/core/scene_events.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {

struct SceneLoadedEntry {
  int id;
  SceneEvents::SceneLoadedHandler handler;
};

std::vector<SceneLoadedEntry>& SceneLoadedHandlers() {
  static std::vector<SceneLoadedEntry> handlers;
  return handlers;
}

int gNextHandlerId = 1;

}  // namespace

int SceneEvents::AddSceneLoaded(SceneLoadedHandler handler) {
  const int id = gNextHandlerId++;
  SceneLoadedHandlers().push_back({id, std::move(handler)});
  return id;
}

void SceneEvents::RemoveSceneLoaded(int id) {
  std::erase_if(SceneLoadedHandlers(), [id](const SceneLoadedEntry& e) { return e.id == id; });
}

void SceneEvents::RaiseSceneLoaded(Scene& scene) {
  // A handler may remove itself or others (a component deactivated by another's handler), so
  // walk a snapshot of ids and call only those still registered.
  std::vector<int> ids;
  ids.reserve(SceneLoadedHandlers().size());
  for (const SceneLoadedEntry& e : SceneLoadedHandlers()) ids.push_back(e.id);
  for (int id : ids) {
    auto& list = SceneLoadedHandlers();
    auto it = std::find_if(list.begin(), list.end(), [id](const SceneLoadedEntry& e) { return e.id == id; });
    if (it == list.end() || !it->handler) continue;
    // The list may grow while the handler runs, so call a copy.
    const SceneLoadedHandler handler = it->handler;
    try {
      handler(scene);
    } catch (...) {
      Log::UnhandledException("scene loaded handler");
    }
  }
}

size_t SceneEvents::sceneLoadedHandlerCount() { return SceneLoadedHandlers().size(); }

}  // namespace engine
