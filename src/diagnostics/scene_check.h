#pragma once
// Boot checks the names every manager relies on (game_base/scene_names.h) against the scene it
// built, and every binding a control of the GUI calls against the operations the managers
// registered in Awake, with the nodes, sounds and levels those calls name, so a node renamed in
// content stops the game at start-up, naming the file and the name, instead of failing quietly
// in play.
#include <string>
#include <vector>

namespace engine {
class Scene;
class Bindings;
}  // namespace engine

namespace quarnel {

// What one manager relies on.
struct NamesUsed {
  // Rows the code takes by position: the first `count` children of `parent`, each with `paths`.
  struct Rows {
    std::string parent;
    int count;
    std::vector<const char*> paths;
  };
  const char* user;
  std::vector<std::string> paths;  // from the scene's root
  std::vector<const char*> sounds;
  std::vector<Rows> rows = {};
};
const std::vector<NamesUsed>& NamesTheGameUses();

// One name that content lacks: the file that should have it and what is missing.
struct NameProblem {
  std::string file;
  std::string message;
};
// Every problem found; empty when the scene has every node, sound and operation the code and
// the GUI name.
std::vector<NameProblem> CheckSceneNames(engine::Scene& scene, const engine::Bindings& bindings);

}  // namespace quarnel
