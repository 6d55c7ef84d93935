// The game binary: parses the command line, sets the game up on the engine, runs it.
#include <filesystem>
#include <iostream>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/app/window_host.h"
#include "engine/core/startup_timeline.h"
#include "game_setup.h"

namespace {

// The content folder: the one given, else next to the binary's source tree, else beside it.
std::string FindContent(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec).parent_path();
  for (const fs::path& p : {exe / "content", exe / "../content", exe / "../../content",
                            fs::path(QUARNEL_CONTENT_DIR)}) {
    if (fs::is_regular_file(p / "scene.json", ec)) return fs::weakly_canonical(p, ec).string();
  }
  return QUARNEL_CONTENT_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  engine::StartupTimeline::Mark("main");
  engine::ParseResult parsed = engine::ParseCommandLine(argc, argv);
  if (parsed.help) {
    std::cout << engine::Usage();
    return 0;
  }
  if (!parsed.error.empty()) {
    std::cerr << "quarnel: " << parsed.error << "\n" << engine::Usage();
    return 2;
  }
  if (parsed.options.contentDir.empty()) parsed.options.contentDir = FindContent(argv[0]);
  engine::App::SetWindowHostFactory(engine::MakeWindowHost);
  engine::App app(std::move(parsed.options));
  engine::SetUpEngine(app);
  quarnel::SetUpGame(app);
  return app.Run();
}
