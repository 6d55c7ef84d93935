#include "engine/app/script_extensions.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, ScriptCommand>& Commands() {
  static std::map<std::string, ScriptCommand> c;
  return c;
}
std::map<std::string, std::vector<NodePropertyReader>>& Properties() {
  static std::map<std::string, std::vector<NodePropertyReader>> p;
  return p;
}
struct ComponentFields {
  ComponentFieldReader read;
  ComponentFieldWriter write;
};
std::map<std::string, ComponentFields>& Components() {
  static std::map<std::string, ComponentFields> c;
  return c;
}
}  // namespace

void ScriptExtensions::AddCommand(const std::string& name, ScriptCommand command) {
  Commands()[name] = std::move(command);
}

const ScriptCommand* ScriptExtensions::FindCommand(const std::string& name) {
  auto it = Commands().find(name);
  return it == Commands().end() ? nullptr : &it->second;
}

void ScriptExtensions::AddNodeProperty(const std::string& name, NodePropertyReader reader) {
  Properties()[name].push_back(std::move(reader));
}

std::optional<nlohmann::json> ScriptExtensions::ReadNodeProperty(const std::string& name, const Node& node) {
  auto it = Properties().find(name);
  if (it == Properties().end()) return std::nullopt;
  for (auto& reader : it->second)
    if (auto v = reader(node)) return v;
  return std::nullopt;
}

bool ScriptExtensions::HasNodeProperty(const std::string& name) { return Properties().count(name) != 0; }

void ScriptExtensions::AddComponentFields(const std::string& component, ComponentFieldReader reader,
                                          ComponentFieldWriter writer) {
  Components()[component] = {std::move(reader), std::move(writer)};
}

const ComponentFieldReader* ScriptExtensions::FindComponentReader(const std::string& component) {
  auto it = Components().find(component);
  return it == Components().end() || !it->second.read ? nullptr : &it->second.read;
}

const ComponentFieldWriter* ScriptExtensions::FindComponentWriter(const std::string& component) {
  auto it = Components().find(component);
  return it == Components().end() || !it->second.write ? nullptr : &it->second.write;
}

}  // namespace engine
