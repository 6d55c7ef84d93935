#pragma once
// The game's whole content, loaded as a run would, for tests that read the shipped files.
#include <memory>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "game_setup.h"

namespace testing_support {

// An app set up like the game binary's, with the content folder opened and loaded.
inline std::unique_ptr<engine::App> LoadGameContent() {
  engine::AppOptions o;
  o.headless = true;
  o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
  auto app = std::make_unique<engine::App>(o);
  engine::SetUpEngine(*app);
  quarnel::SetUpGame(*app);
  app->content().Open(o.contentDir);
  app->content().LoadAll();
  return app;
}

}  // namespace testing_support
