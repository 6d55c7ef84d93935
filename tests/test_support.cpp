#include "test_support.h"

#include <atomic>
#include <random>
#include <string>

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

}  // namespace testing_support
