// A node, a binding or a sound the code relies on, renamed in content, stops the game at
// start-up with a content error naming the file and the name.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/core/log.h"
#include "game_base/scene_names.h"
#include "game_setup.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Boots the game on a copy of the shipped content with one text replaced; the boot status and
// what it printed.
std::pair<int, std::string> BootWith(const std::string& file, const std::string& from, const std::string& to) {
  const fs::path dir = testing_support::TempDir("names");
  fs::copy(fs::path(QUARNEL_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
  if (!file.empty()) {
    std::string text = Read(dir / "content" / file);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << file;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    std::ofstream(dir / "content" / file, std::ios::binary) << text;
  }
  engine::Log::SetEcho(false);
  engine::AppOptions o;
  o.headless = true;
  o.contentDir = (dir / "content").string();
  o.profilePath = (dir / "profile.json").string();
  engine::App app(o);
  engine::SetUpEngine(app);
  quarnel::SetUpGame(app);
  testing::internal::CaptureStderr();
  const int status = app.Boot();
  const std::string err = testing::internal::GetCapturedStderr();
  engine::Log::SetEcho(true);
  return {status, err};
}

}  // namespace

TEST(SceneNames, TheShippedContentHasEveryNameAndARenameStopsTheStart) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* message;
    const char* named = nullptr;  // the file, when the message does not start with it
  };
  const Case cases[] = {
      {"gui.json", "\"name\": \"MainMenu\"", "\"name\": \"Main Menu\"",
       "content/gui.json: no node GUI/MainMenu (UIManager needs it)"},
      {"scene.json", "\"name\": \"DeletedRooms\"", "\"name\": \"Deleted Rooms\"",
       "content/scene.json: no node DeletedRooms (WorldGenerator needs it)"},
      {"gui.json", "\"call\": \"UIManager.OpenUI\"", "\"call\": \"UIManager.OpenUi\"",
       "calls UIManager.OpenUi, which no manager offers"},
      {"sounds/ui.json", "\"soundName\": \"Open Door\"", "\"soundName\": \"Door Open\"",
       "content/sounds: no global sound named \"Open Door\" (UIManager plays it)"},
      {"sounds/player.json", "\"soundName\": \"Heartbeat\"", "\"soundName\": \"Heart Beat\"",
       "content/sounds: no global sound named \"Heartbeat\" (GameMechanics plays it)"},
      // A path below a screen the code holds, and a node a button opens by path.
      {"gui.json", "\"name\": \"Text Version\"", "\"name\": \"Version\"",
       "content/gui.json: no node GUI/MainMenu/Title/Text Version (UIManager needs it)"},
      {"gui.json", "\"GUI/LevelMenu\"", "\"GUI/Level Menu\"",
       "calls UIManager.OpenUI with the node GUI/Level Menu, which does not exist"},
      // Names looked up inside the templates the game clones.
      {"entities/lurker.json", "\"name\": \"LurkerEye 2\"", "\"name\": \"Lurker Eye 2\"",
       "entities/lurker.json: /children: Lurker has no node \"Model/LurkerEye 2\""},
      {"entities/smiler.json", "\"name\": \"Audio\"", "\"name\": \"Sounds\"",
       "entities/smiler.json: /children: Smiler has no child \"Audio\""},
      {"furniture/furniture.json", "\"name\": \"Item\"", "\"name\": \"Items\"",
       "/gameObjects/0: template \"furniture/desk\" has no child \"Item\"", "furniture/furniture.json: "},
      {"sounds/entities/smiler.json", "\"soundName\": \"Smiler Idle\"", "\"soundName\": \"Smiler Idles\"",
       "needs a record named \"Smiler Idle\""},
      // A level's entity that is no entity: its clones would pile up at the scene root.
      {"levels/level0.json", "\"entities/smiler\"", "\"entities/smiler\", \"levels/level_run_crowd\"",
       "levels/level0.json: /entities/2: the template \"Level Run Crowd\" has no entity component"},
  };
  {
    const auto [status, err] = BootWith("", "", "");
    EXPECT_EQ(status, 0) << err;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto [status, err] = BootWith(c.file, c.from, c.to);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("content error"), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    if (c.named) {
      EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
  }
}
