/*
 * Indexes JSON content by asset id and turns each asset into a record the first time it is asked
 * for. Open and AddJson keep the parsed documents and record where each asset sits; Load later
 * runs the loader registered for its type and caches the result in the index entry. Loaders may
 * call back into Load through references, so one request can pull in a chain of assets across
 * files. Asset types must be registered before content is added, because indexing rejects unknown
 * ones.
 */
#include "engine/content/content_db.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/content/node_repeat.h"
#include "engine/core/json_limits.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"

namespace engine {

ContentDb::ContentDb() {
  RegisterType<Node>("template", [](JsonReader& r, ContentDb& db) -> std::shared_ptr<const Node> {
    r.Skip("type");
    r.Skip("id");
    return std::shared_ptr<const Node>(db.BuildNodeTree(r));
  });
}

void ContentDb::Open(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  folder_ = folder;
  if (!fs::is_directory(folder)) throw ContentError(folder.string(), "", "content folder not found");
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    // String tables have their own loader.
    auto rel = fs::relative(e.path(), folder);
    // Tests only the first component of the relative path: "strings/en.json" is skipped,
    // "rooms/strings/en.json" is not.
    if (*rel.begin() == "strings") continue;
    files.push_back(e.path());
  }
  // Directory iteration has no specified order; sorting makes a duplicate id get blamed on the
  // same file every run.
  std::sort(files.begin(), files.end());
  for (auto& path : files) {
    const std::string name = fs::relative(path, folder).generic_string();
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (auto at = JsonNestingBeyond(text)) throw ContentError(name, "", JsonNestingMessage(*at));
    Json json;
    try {
      json = Json::parse(text);
    } catch (const nlohmann::json::exception&) {
      // Any failure of the reader, a number beyond the range of a double as much as a syntax
      // error, is this file's fault.
      throw ContentError(name, "", "not valid JSON at " + JsonReadError(text));
    }
    AddJson(name, json);
  }
}

void ContentDb::AddJson(const std::string& file, const Json& json) {
  // Index entries point into this copy. Holding it through a unique_ptr keeps its address fixed
  // while the vector grows.
  documents_.push_back(std::make_unique<Json>(json));
  // Has to come before Index: changing the document's arrays afterwards could leave the stored
  // element pointers dangling.
  ExpandNodeRepeats(*documents_.back(), file);
  Index(file, *documents_.back());
}

void ContentDb::Index(const std::string& file, const Json& json) {
  if (!json.is_object()) throw ContentError(file, "", "expected an object");
  auto add = [&](const std::string& id, const std::string& path, const Json& j) {
    if (!j.is_object()) throw ContentError(file, path, "expected an object");
    if (!j.contains("type") || !j["type"].is_string()) throw ContentError(file, path + "/type", "missing asset type");
    const std::string type = j["type"].get<std::string>();
    if (!types_.count(type)) throw ContentError(file, path + "/type", "unknown asset type \"" + type + "\"");
    if (auto it = index_.find(id); it != index_.end())
      throw ContentError(file, path, "asset id \"" + id + "\" is already used in " + it->second.file);
    index_[id] = IndexEntry{file, path, type, &j, {}, false};
  };
  // An "assets" key decides the form: each entry then needs its own string id, with no fallback to
  // the file name.
  if (json.contains("assets")) {
    const Json& list = json["assets"];
    if (!list.is_array()) throw ContentError(file, "/assets", "expected an array");
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string path = "/assets/" + std::to_string(i);
      if (!list[i].is_object() || !list[i].contains("id") || !list[i]["id"].is_string())
        throw ContentError(file, path + "/id", "missing asset id");
      add(list[i]["id"].get<std::string>(), path, list[i]);
    }
    return;
  }
  std::string id = file;
  // "rooms/level0/hall.json" becomes "rooms/level0/hall"; a string "id" field replaces that.
  if (id.size() > 5 && id.ends_with(".json")) id.resize(id.size() - 5);
  if (json.contains("id") && json["id"].is_string()) id = json["id"].get<std::string>();
  add(id, "", json);
}

std::any& ContentDb::Load(const std::string& id, std::type_index expected) {
  auto it = index_.find(id);
  if (it == index_.end()) throw ContentError("(content)", "", "no asset with id \"" + id + "\"");
  IndexEntry& e = it->second;
  const TypeEntry& type = types_.at(e.type);
  // Comparing C++ types here guarantees that the any_cast in Get matches what the loader stored.
  if (type.cpp != expected) throw ContentError(e.file, e.path, "asset \"" + id + "\" is a " + e.type + ", not the kind asked for");
  if (e.value.has_value()) return e.value;
  // Still loading means the call came from inside this asset's own loader. If template A clones B
  // and B clones A, the second Load of A stops here instead of recursing forever.
  if (e.loading) throw ContentError(e.file, e.path, "asset \"" + id + "\" refers to itself through its references");
  e.loading = true;
  try {
    JsonReader r(*e.json, e.file, e.path);
    r.Skip("type");
    r.Skip("id");
    e.value = type.load(r, *this);
    r.Finish();
  } catch (const ContentError&) {
    // Reset on failure too, or a later Load of this id would be reported as a cycle.
    e.loading = false;
    throw;
  } catch (const nlohmann::json::exception& x) {
    // A loader that asked the JSON library for a value it does not hold; still this asset's fault.
    e.loading = false;
    throw ContentError(e.file, e.path, std::string("cannot be read: ") + x.what());
  } catch (...) {
    e.loading = false;
    throw;
  }
  e.loading = false;
  return e.value;
}

void ContentDb::LoadAll() {
  // Passes each entry's own registered type, so the kind check cannot fail; assets already loaded
  // through a reference return their cached value.
  for (auto& [id, e] : index_) Load(id, types_.at(e.type).cpp);
}

std::string ContentDb::TypeOf(const std::string& id) const {
  auto it = index_.find(id);
  return it == index_.end() ? "" : it->second.type;
}

std::pair<std::string, std::string> ContentDb::Where(const std::string& id) const {
  auto it = index_.find(id);
  return it == index_.end() ? std::pair<std::string, std::string>{} : std::pair{it->second.file, it->second.path};
}

std::vector<std::string> ContentDb::Ids(const std::string& typeName) const {
  std::vector<std::string> out;
  // The index is a map, so ids come out in sorted order.
  for (auto& [id, e] : index_)
    if (typeName.empty() || e.type == typeName) out.push_back(id);
  return out;
}

std::unique_ptr<Node> ContentDb::BuildNodeTree(JsonReader& r) {
  std::string name;
  std::unique_ptr<Node> node;
  if (r.Has("template")) {
    // Another template cloned in place; the fields below add to or override its root.
    auto source = Reference<Node>(r, "template");
    // The source record is cached and shared, so overrides go to a clone and other users of the
    // template don't see them.
    node = source->CloneTree();
    if (r.Optional("name", name)) node->SetName(name);
  } else {
    r.Required("name", name);
    node = Node::CreateDetached(name);
  }
  Vec3 v;
  if (r.Optional("position", v)) node->SetLocalPosition(v);
  if (r.Optional("rotation", v)) node->SetLocalRotation(EulerDegrees(v));
  if (r.Optional("scale", v)) node->SetLocalScale(v);
  // Starts from the node's own flag, so a clone of an inactive template stays inactive unless
  // "active" says otherwise.
  bool active = node->activeSelf();
  r.Optional("active", active);
  std::string tag;
  if (r.Optional("tag", tag)) node->SetTag(tag);
  std::string layer;
  if (r.Optional("layer", layer)) {
    const int l = Layers::NameToLayer(layer);
    if (l < 0) r.Fail("layer", "unknown layer \"" + layer + "\"");
    node->SetLayer(l);
  }
  r.Array("components", [&](JsonReader& c, size_t) { node->AttachComponent(components_.Create(c, *this)); });
  r.Array("children", [&](JsonReader& c, size_t) {
    auto child = BuildNodeTree(c);
    // Load finishes only the asset's top-level reader, so each child's reader is finished here.
    c.Finish();
    node->Adopt(std::move(child));
  });
  // Runs after the children are adopted, since the checks look below the node. Recursion means
  // children have had their checks before their parent.
  components_.CheckTree(*node, r);
  node->SetActive(active);
  return node;
}

}  // namespace engine
