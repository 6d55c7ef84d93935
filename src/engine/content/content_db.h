#pragma once
// Authored content, loaded once at start-up into immutable records shared by reference.
//
// Every *.json file under the content folder holds one asset (an object with "type") or
// several ({"assets": [{"id": ..., "type": ...}, ...]}). An asset's id is its "id" field, or
// for a single-asset file its path without ".json" ("rooms/level0/hall"). Fields that refer to
// another asset hold its id; references resolve lazily, across files, with cycles reported.
// Templates (node trees) are the asset type "template"; component types are read through the
// ComponentRegistry.
#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/content/component_registry.h"
#include "engine/content/json_reader.h"
#include "engine/core/node.h"

namespace engine {

class ContentDb {
 public:
  using Json = nlohmann::ordered_json;
  ContentDb();

  // ---- asset types: a loader turns the asset's JSON into a record
  template <class T>
  using Loader = std::function<std::shared_ptr<const T>(JsonReader&, ContentDb&)>;
  template <class T>
  void RegisterType(const std::string& typeName, Loader<T> loader) {
    types_.insert_or_assign(typeName, TypeEntry{std::type_index(typeid(T)), [loader](JsonReader& r, ContentDb& db) {
                                                  return std::any(std::shared_ptr<const T>(loader(r, db)));
                                                }});
  }
  ComponentRegistry& components() { return components_; }

  // ---- loading
  // Indexes every file of the folder. Throws ContentError for unreadable JSON or duplicate ids.
  void Open(const std::filesystem::path& folder);
  // Adds one file's JSON by hand (tests); `file` is the name errors will show.
  void AddJson(const std::string& file, const Json& json);
  // Loads every indexed asset, so all errors surface before play. Throws ContentError.
  void LoadAll();
  const std::filesystem::path& folder() const { return folder_; }

  // ---- lookups (load on first use; throw ContentError for unknown ids or wrong types)
  template <class T>
  std::shared_ptr<const T> Get(const std::string& id) {
    std::any& a = Load(id, std::type_index(typeid(T)));
    return std::any_cast<std::shared_ptr<const T>>(a);
  }
  template <class T>
  std::shared_ptr<const T> Find(const std::string& id) {
    if (!Has(id)) return nullptr;
    return Get<T>(id);
  }
  bool Has(const std::string& id) const { return index_.count(id) != 0; }
  std::string TypeOf(const std::string& id) const;
  std::vector<std::string> Ids(const std::string& typeName = "") const;
  // Where an asset was authored: its file and the JSON path of the asset inside it ("" for
  // an asset that is a whole file); both empty for an unknown id.
  std::pair<std::string, std::string> Where(const std::string& id) const;
  // A reference field inside `r`: the id string under `key`, resolved to a T.
  template <class T>
  std::shared_ptr<const T> Reference(JsonReader& r, const std::string& key, bool required = true) {
    std::string id;
    if (!required && !r.Has(key)) return nullptr;
    r.Required(key, id);
    return Resolve<T>(r, key, id);
  }
  template <class T>
  std::vector<std::shared_ptr<const T>> References(JsonReader& r, const std::string& key, bool required = false) {
    std::vector<std::string> ids;
    if (!r.Has(key)) {
      if (required) r.Fail(key, "missing required field");
      return {};
    }
    r.Required(key, ids);
    std::vector<std::shared_ptr<const T>> out;
    for (size_t i = 0; i < ids.size(); ++i) out.push_back(Resolve<T>(r, key + "/" + std::to_string(i), ids[i]));
    return out;
  }
  template <class T>
  std::shared_ptr<const T> Resolve(JsonReader& r, const std::string& key, const std::string& id) {
    if (!Has(id)) r.Fail(key, "no asset with id \"" + id + "\"");
    if (!IsType<T>(id)) r.Fail(key, "asset \"" + id + "\" is a " + TypeOf(id) + ", not the kind expected here");
    return Get<T>(id);
  }
  template <class T>
  bool IsType(const std::string& id) const {
    auto it = index_.find(id);
    if (it == index_.end()) return false;
    auto t = types_.find(it->second.type);
    return t != types_.end() && t->second.cpp == std::type_index(typeid(T));
  }

  // Templates: node trees, detached from any scene.
  std::shared_ptr<const Node> Template(const std::string& id) { return Get<Node>(id); }
  // Builds a detached node tree from a template JSON object (used by the "template" loader).
  std::unique_ptr<Node> BuildNodeTree(JsonReader& r);

 private:
  struct TypeEntry {
    std::type_index cpp;
    std::function<std::any(JsonReader&, ContentDb&)> load;
  };
  struct IndexEntry {
    std::string file;
    std::string path;  // JSON pointer inside the file
    std::string type;
    const Json* json;
    std::any value;
    bool loading = false;
  };
  std::any& Load(const std::string& id, std::type_index expected);
  void Index(const std::string& file, const Json& json);

  std::filesystem::path folder_;
  std::map<std::string, TypeEntry> types_;
  std::map<std::string, IndexEntry> index_;
  std::vector<std::unique_ptr<Json>> documents_;
  ComponentRegistry components_;
};

}  // namespace engine
