#pragma once
// Component types by name, each with a reader for its fields, so templates in content can
// carry components: {"type": "BoxCollider", "center": [0, 1, 0], "size": [2, 2, 2]}.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/content/json_reader.h"
#include "engine/core/component.h"

namespace engine {

class ContentDb;

class ComponentRegistry {
 public:
  // `read` fills the new component's fields from the JSON object (its "type" already consumed).
  template <class T>
  void Register(const std::string& typeName, std::function<void(T&, JsonReader&, ContentDb&)> read = nullptr) {
    factories_[typeName] = [read](JsonReader& r, ContentDb& db) -> std::unique_ptr<Component> {
      auto c = std::make_unique<T>();
      if (read) read(*c, r, db);
      return c;
    };
  }
  // A check of what a component of type T looks up below its node, run once the node's
  // children are read; it fails through the node's reader, so the error names the file.
  template <class T>
  void RegisterTreeCheck(std::function<void(const T&, const Node&, JsonReader&)> check) {
    checks_[std::type_index(typeid(T))] = [check](const Component& c, const Node& n, JsonReader& r) {
      check(static_cast<const T&>(c), n, r);
    };
  }
  // Runs the checks of the components on `node`. Throws ContentError.
  void CheckTree(const Node& node, JsonReader& r) const;
  bool Has(const std::string& typeName) const { return factories_.count(typeName) != 0; }
  std::vector<std::string> Names() const;
  // Throws ContentError naming the file and path for an unknown type or a bad field.
  std::unique_ptr<Component> Create(JsonReader& r, ContentDb& db) const;

 private:
  std::map<std::string, std::function<std::unique_ptr<Component>(JsonReader&, ContentDb&)>> factories_;
  std::map<std::type_index, std::function<void(const Component&, const Node&, JsonReader&)>> checks_;
};

}  // namespace engine
