/*
 * Keeps fault texts in a queue on a component and throws them from its Update, one per call, so a
 * script command turns into an exception inside the engine's own frame.
 */
#include "diagnostics/raised_fault.h"

#include <stdexcept>

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"
#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "game_base/scene_names.h"

namespace quarnel {

void RaisedFault::Update() {
  if (pending.empty()) return;
  const std::string text = std::move(pending.front());
  // The text leaves the queue before the throw, so it is thrown once and the next Update moves on
  // to the one behind it.
  pending.pop_front();
  throw std::runtime_error(text);
}

void RaiseFault(engine::Scene& scene, const std::string& text) {
  engine::Node* host = GameManager::instance ? &GameManager::instance->node() : scene.Find(scene_paths::kManagers);
  if (!host) host = scene.CreateNode("Diagnostics");
  auto* fault = host->GetComponent<RaisedFault>();
  // Reusing the component keeps all texts in one queue.
  if (!fault) fault = host->AddComponent<RaisedFault>();
  fault->pending.push_back(text);
}

void InstallDiagnosticsScripting() {
  engine::ScriptExtensions::AddCommand("raise", [](engine::ScriptContext& ctx, const std::vector<engine::ScriptWord>& a) {
    if (a.size() != 1) return engine::ScriptOutcome::Bad("takes TEXT (quote it when it has spaces)");
    RaiseFault(ctx.app.scene(), a[0].text);
    ctx.print({{"raise", a[0].text}});
    return engine::ScriptOutcome::Ok();
  });
}

}  // namespace quarnel
