#include "game_setup.h"

#include "audio/audio_scripting.h"
#include "diagnostics/raised_fault.h"
#include "engine/app/app.h"
#include "records/content_loaders.h"
#include "game/game_components.h"
#include "game/layers.h"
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
  });
}

}  // namespace quarnel
