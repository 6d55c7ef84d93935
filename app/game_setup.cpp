#include "game_setup.h"

#include "audio/audio_scripting.h"
#include "diagnostics/raised_fault.h"
#include "engine/app/app.h"
#include "engine/content/content_db.h"
#include "engine/content/content_error.h"
#include "entities/entity.h"
#include "records/content_model.h"
#include "records/content_loaders.h"
#include "game_components.h"
#include "game_base/layers.h"
#include "diagnostics/scene_check.h"
#include "world/room_plan.h"

namespace quarnel {

namespace {

// A level's entities are spawned, registered and destroyed as entities: a template without an
// entity component would be cloned into the maze and never go again. "Level Run"'s crowd is
// the one exception: its rules move it themselves.
void CheckLevelEntities(engine::ContentDb& content) {
  for (const std::string& id : content.Ids("level")) {
    const auto level = content.Get<Level>(id);
    if (level->levelNumber == "Level Run") continue;
    for (size_t i = 0; i < level->entities.size(); ++i) {
      const engine::Node* t = level->entities[i].get();
      if (!t || t->GetComponent<Entity>()) continue;
      const auto [file, path] = content.Where(id);
      throw engine::ContentError(file, path + "/entities/" + std::to_string(i),
                                 "the template \"" + t->name() + "\" has no entity component, so its clones would never be destroyed");
    }
  }
}

}  // namespace

void SetUpGame(engine::App& app) {
  layers::RegisterGameLayers();  // content names the layers, so before it loads
  RegisterContentTypes(app.content());
  RegisterRoomPlans(app.content());
  RegisterGameComponents(app.content());
  InstallAudioScripting();
  InstallDiagnosticsScripting();
  // The scene is the template "scene": its top-level children ("GUI", "Rooms", ...) become the
  // root nodes, so the game finds them by paths such as "GUI/PlayUI".
  app.SetSceneBuilder([](engine::App& a) {
    CheckLevelEntities(a.content());
    auto scene = a.content().Template("scene");
    for (size_t i = 0; i < scene->childCount(); ++i) a.scene().Instantiate(*scene->child(i));
    // Every manager is awake now and has registered its operations: the names the code and
    // the GUI rely on are checked before the first frame.
    const std::vector<NameProblem> problems = CheckSceneNames(a.scene(), a.bindings());
    if (!problems.empty()) {
      std::string more;
      for (size_t i = 1; i < problems.size(); ++i) more += "\n  " + problems[i].file + ": " + problems[i].message;
      throw engine::ContentError(problems[0].file, "", problems[0].message + more);
    }
  });
}

}  // namespace quarnel
