#include "game_setup.h"

#include "audio/audio_scripting.h"
#include "diagnostics/raised_fault.h"
#include "engine/app/app.h"
#include "engine/content/content_error.h"
#include "records/content_loaders.h"
#include "game_components.h"
#include "game_base/layers.h"
#include "diagnostics/scene_check.h"
#include "world/room_plan.h"

namespace quarnel {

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
