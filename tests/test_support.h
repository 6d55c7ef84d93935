#pragma once
#include <filesystem>
#include <string>

namespace engine {
class Scene;
}

namespace testing_support {
// A fresh, empty folder under the system's temporary folder, removed when the test process ends.
std::filesystem::path TempDir(const std::string& tag);
// Fails the running test if the scene's invariants do not hold (the fixtures call it after
// every frame); a scene that stays broken is reported once.
void ExpectSoundScene(const engine::Scene& scene);
}  // namespace testing_support
