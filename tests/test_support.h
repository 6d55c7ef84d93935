#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class App;
class Scene;
}

namespace testing_support {
// A fresh, empty folder under the system's temporary folder, removed when the test process ends.
std::filesystem::path TempDir(const std::string& tag);
// Fails the running test if the scene's invariants do not hold (the fixtures call it after
// every frame); a scene that stays broken is reported once.
void ExpectSoundScene(const engine::Scene& scene);

// How a run of the game, or of a script inside this process, ended and what it printed.
struct RunResult {
  int status = -1;  // the exit status; -1 when the game did not exit by itself
  std::string out, err;
  std::filesystem::path dir;      // the run's own folder (the game's working folder)
  std::filesystem::path profile;  // the profile it ran on
  std::string Output() const { return out + err; }
  // The lines of `out` that are JSON objects: the script's results, gets and log lines.
  std::vector<nlohmann::json> JsonLines() const;
};

// Starts the game binary with `args` in `dir` (a fresh folder when empty) and waits for it;
// with `fileSizeLimit`, under that limit on the size of any file it writes (as `ulimit -f`).
RunResult LaunchGame(const std::vector<std::string>& args, std::filesystem::path dir = {},
                     std::optional<uint64_t> fileSizeLimit = std::nullopt);

struct GameScript {
  uint64_t seed = 3;
  std::vector<std::string> args{};  // more arguments (e.g. --fps 2)
  std::filesystem::path profile{};  // default: profile.json in a fresh folder
  std::optional<uint64_t> fileSizeLimit{};  // bytes, as `ulimit -f` sets it
};
// The real game, headless, on `script` (a file under tests/scripts, or a path): English text,
// a fixed seed and a profile of its own.
RunResult RunGameScript(const std::string& script, const GameScript& options = {});

// An automation script run inside this process on an app the test sets up: the test's own
// content, components and subsystems; a fixed seed, English text and captured output.
struct AppScript {
  std::string script{};                         // the script's text
  std::filesystem::path content{};               // default: tests/fixtures/content/valid
  std::filesystem::path profile{};               // default: profile.json in the run's folder
  std::function<void(engine::App&)> setUp{};    // before the run
  std::function<void(engine::App&)> inspect{};  // after the run, while the app still exists
};
RunResult RunAppScript(const AppScript& script);

}  // namespace testing_support
