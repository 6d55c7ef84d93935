/*
 * Builds components from JSON by looking up a factory under "type", and later runs type-specific
 * checks against the finished node.
 */
#include "engine/content/component_registry.h"

#include "engine/core/node.h"

namespace engine {

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : factories_) out.push_back(k);
  return out;
}

std::unique_ptr<Component> ComponentRegistry::Create(JsonReader& r, ContentDb& db) const {
  std::string type;
  r.Required("type", type);
  auto it = factories_.find(type);
  if (it == factories_.end()) r.Fail("type", "unknown component type \"" + type + "\"");
  auto c = it->second(r, db);
  bool enabled = true;
  // Handled here for every component type, so field readers need not know "enabled"; it must be
  // read before Finish, which rejects unread fields.
  r.Optional("enabled", enabled);
  c->SetEnabled(enabled);
  r.Finish();
  return c;
}

void ComponentRegistry::CheckTree(const Node& node, JsonReader& r) const {
  if (checks_.empty()) return;
  for (const auto& c : node.components()) {
    const Component& component = *c;
    // The lookup matches the exact dynamic type, so a class derived from a checked one needs its
    // own registration.
    if (auto it = checks_.find(std::type_index(typeid(component))); it != checks_.end()) it->second(component, node, r);
  }
}

}  // namespace engine
