#include "game_components.h"

#include "audio/sound_content.h"
#include "diagnostics/diagnostics_components.h"
#include "diagnostics/player_scripting.h"
#include "engine/content/content_db.h"
#include "entities/entity_components.h"
#include "game/game_manager.h"
#include "game_base/object_manager.h"
#include "ui/options_manager.h"
#include "game_base/scene_names.h"
#include "missions/mission_content.h"
#include "game/level_components.h"
#include "player/player_components.h"
#include "ui/save_notice.h"
#include "ui/ui_manager.h"
#include "world/template_lightmap_data.h"
#include "world/world_generator.h"

namespace quarnel {

using engine::ContentDb;
using engine::JsonReader;

namespace {

void ReadObjectManager(ObjectManager& om, JsonReader& r, ContentDb& db) {
  for (auto& level : db.References<Level>(r, "levels", true)) om.levels.push_back(*level);
  if (om.levels.empty()) r.Fail("levels", "the level catalogue must not be empty");
}

}  // namespace

void RegisterGameComponents(ContentDb& db) {
  auto& c = db.components();
  c.Register<ObjectManager>("ObjectManager", ReadObjectManager);
  c.Register<GameManager>("GameManager");
  c.Register<UIManager>("UIManager");
  c.Register<SaveNotice>("SaveNotice");
  c.RegisterTreeCheck<SaveNotice>([](const SaveNotice&, const engine::Node& n, JsonReader& r) {
    const engine::Node* panel = n.FindChild(below::kNoticePanel);
    if (!panel || !panel->FindChild(below::kNoticeText))
      r.Fail("children", n.name() + " has no node \"" + below::kNoticePanel + "/" + below::kNoticeText +
                             "\", where the save notice shows");
  });
  c.Register<OptionsManager>("OptionsManager");
  c.Register<WorldGenerator>("WorldGenerator");
  RegisterLevelComponents(db);        // LevelEventManager
  RegisterDiagnosticsComponents(db);  // LogMessageHandler
  RegisterTemplateLightmapData(db);  // the asset type "lightmap" and the component "TemplateLightmapData"
  RegisterPlayerComponents(db);  // InputManager, PlayerMovement, GameMechanics, CharacterMover; `walk`
  InstallPlayerScripting();      // `aim`, which walks the maze's rooms
  RegisterMissionContent(db);  // the asset type "missionList" and the component "MissionManager"
  RegisterAudioContent(db);  // the asset type "soundArray" and the component "AudioManager"
  RegisterEntityComponents(db);  // EntityManager, the species, NavAgent; the spawn command
}

}  // namespace quarnel
