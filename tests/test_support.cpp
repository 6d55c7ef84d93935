#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "game/layers.h"

namespace testing_support {

namespace {
// Every test sees the game's layer table, as the game binary does from its first line.
[[maybe_unused]] const bool kGameLayers = (quarnel::layers::RegisterGameLayers(), true);

// Tests synthesize into a sound cache of their own in the build tree, shared by the test
// processes of one build and by the game binaries they start, never the user's own cache:
// results must not depend on what the machine played before.
[[maybe_unused]] const bool kOwnSoundCache = (::setenv("XDG_CACHE_HOME", QUARNEL_TEST_CACHE_DIR, 1), true);

// The folders TempDir made, removed when the test process ends.
struct TempDirs {
  std::mutex mutex;
  std::vector<std::filesystem::path> made;
  const pid_t owner = ::getpid();  // a forked child that exits must not take them along
  ~TempDirs() {
    if (::getpid() != owner) return;
    std::error_code ec;
    for (const auto& d : made) std::filesystem::remove_all(d, ec);
  }
};
TempDirs& Made() {
  static TempDirs dirs;
  return dirs;
}
}  // namespace

std::filesystem::path TempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() /
             ("quarnel-" + tag + "-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
  std::lock_guard lock(Made().mutex);
  Made().made.push_back(dir);
  return dir;
}

void ExpectSoundScene(const engine::Scene& scene) {
  static const engine::Scene* reported = nullptr;
  if (reported == &scene) return;
  const std::vector<std::string> problems = scene.Validate();
  if (problems.empty()) return;
  reported = &scene;
  std::string text;
  for (const auto& p : problems) text += "\n  " + p;
  ADD_FAILURE() << "the scene is unsound after frame " << scene.time().frameCount << ":" << text;
}

}  // namespace testing_support
