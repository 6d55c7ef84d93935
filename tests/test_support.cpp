#include "test_support.h"

#include <atomic>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "game/layers.h"

namespace testing_support {

namespace {
// Every test sees the game's layer table, as the game binary does from its first line.
[[maybe_unused]] const bool kGameLayers = (quarnel::layers::RegisterGameLayers(), true);
}  // namespace

std::filesystem::path TempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() /
             ("quarnel-" + tag + "-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir);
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
