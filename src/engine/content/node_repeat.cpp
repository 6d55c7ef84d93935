/*
 * Rewrites a parsed JSON document by walking it from the root and rebuilding each "children" array
 * it meets, wherever it is nested. An entry first takes on the pattern it is "like", then its
 * "repeat" is multiplied into copies, and each copy is walked in turn, so patterns and repeats
 * inside it unfold too. Both steps lay fields over a base through the same merge. One Patterns
 * object goes through the whole walk, carrying the pattern table, the names being filled in and
 * the running node count.
 */
#include "engine/content/node_repeat.h"

#include "engine/content/content_error.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

void Merge(Json& base, const Json& over);

// Lists of nodes' parts are matched by what identifies an entry, not by position, so an override
// need only name the parts it touches.
void MergeList(Json& base, const Json& over, const char* key) {
  // Works through `over` in order, and entries added on the way join `base` at once. With two
  // "Light" entries over a base that has none, the first is appended, and the second, wanting the
  // one after it, passes over that and is appended as well.
  for (const Json& o : over) {
    if (!o.is_object() || !o.contains(key)) {
      base.push_back(o);
      continue;
    }
    // `wanted` is how many earlier entries of `over` share this key value, and `seen` counts the
    // equal ones passed in `base`: the second "Light" entry has wanted 1 and so skips the first
    // "Light".
    int seen = 0, wanted = 0;
    for (const Json& prior : over) {
      if (&prior == &o) break;
      if (prior.is_object() && prior.contains(key) && prior[key] == o[key]) ++wanted;
    }
    bool merged = false;
    for (Json& b : base) {
      if (b.is_object() && b.contains(key) && b[key] == o[key] && seen++ == wanted) {
        if (o.size() == 2 && o.contains("remove") && o["remove"] == true)
          base.erase(base.begin() + (&b - &base[0]));
        else
          Merge(b, o);
        merged = true;
        // Leaving at once matters: after the erase, or a merge, the loop must not go on over a
        // changed array.
        break;
      }
    }
    // A removal that finds nothing to remove is dropped quietly instead of being added as a child.
    if (!merged && !o.contains("remove")) base.push_back(o);
  }
}

void Merge(Json& base, const Json& over) {
  // Unless both sides are objects there is nothing to merge field by field, so the override
  // replaces the base whole.
  if (!base.is_object() || !over.is_object()) {
    base = over;
    return;
  }
  for (auto it = over.begin(); it != over.end(); ++it) {
    const std::string& k = it.key();
    if (k == "components" && it->is_array() && base.contains(k) && base[k].is_array())
      MergeList(base[k], *it, "type");
    else if (k == "children" && it->is_array() && base.contains(k) && base[k].is_array())
      MergeList(base[k], *it, "name");
    else if (base.contains(k) && base[k].is_object() && it->is_object())
      Merge(base[k], *it);
    else
      base[k] = *it;
  }
}

bool IsVec3(const Json& j) {
  if (!j.is_array() || j.size() != 3) return false;
  for (const Json& x : j)
    if (!x.is_number()) return false;
  return true;
}

// Copies are numbered from 0, and every "{i}" is filled in: "Row {i}" gives "Row 0" for the first.
std::string Named(std::string pattern, int i) {
  for (size_t at = pattern.find("{i}"); at != std::string::npos; at = pattern.find("{i}", at)) {
    const std::string n = std::to_string(i);
    pattern.replace(at, 3, n);
    at += n.size();
  }
  return pattern;
}

// The node must be an object that has "repeat", which the caller checks. Everything is validated
// before the first copy is made, except the "each" entries, which are checked as their copy is
// built.
std::vector<Json> Expand(const Json& node, const std::string& file, const std::string& path) {
  const Json& rep = node["repeat"];
  auto fail = [&](const std::string& field, const std::string& message) {
    throw ContentError(file, path + "/repeat" + (field.empty() ? "" : "/" + field), message);
  };
  if (!rep.is_object()) fail("", "expected an object");
  for (auto it = rep.begin(); it != rep.end(); ++it)
    if (it.key() != "count" && it.key() != "spacing" && it.key() != "name" && it.key() != "each")
      fail(it.key(), "unknown field \"" + it.key() + "\"");
  // A count written 3.0 is refused too, since JSON holds it as a real number.
  if (!rep.contains("count") || !rep["count"].is_number_integer()) fail("count", "expected a whole number");
  const long long count = rep["count"].get<long long>();
  if (count < 1 || count > kMaxRepeatCount)
    fail("count", "expected 1 to " + std::to_string(kMaxRepeatCount) + " copies");
  Json spacing = Json::array({0.0, 0.0, 0.0});
  if (rep.contains("spacing")) {
    if (!IsVec3(rep["spacing"])) fail("spacing", "expected three numbers");
    spacing = rep["spacing"];
  }
  std::string pattern;
  if (rep.contains("name")) {
    if (!rep["name"].is_string()) fail("name", "expected a string");
    pattern = rep["name"].get<std::string>();
  } else if (node.contains("name") && node["name"].is_string()) {
    pattern = node["name"].get<std::string>() + " {i}";
  }
  const Json* each = nullptr;
  if (rep.contains("each")) {
    each = &rep["each"];
    if (!each->is_array() || static_cast<long long>(each->size()) != count)
      fail("each", "expected one entry for each of the " + std::to_string(count) + " copies");
  }
  // `rep` and `each` point into `node`, so "repeat" is erased from a copy and they stay valid
  // through the loop.
  Json base = node;
  base.erase("repeat");
  if (base.contains("position") && !IsVec3(base["position"]))
    throw ContentError(file, path + "/position", "expected three numbers");
  std::vector<Json> out;
  for (int i = 0; i < count; ++i) {
    Json copy = base;
    Json offset = Json::array({0.0, 0.0, 0.0});
    if (each) {
      Json over = (*each)[i];
      const std::string at = "each/" + std::to_string(i);
      if (!over.is_object()) fail(at, "expected an object");
      // Copies are not expanded a second time, so a "repeat" merged in here would be left in the
      // result.
      if (over.contains("repeat")) fail(at + "/repeat", "a copy cannot repeat itself");
      if (over.contains("offset")) {
        if (!IsVec3(over["offset"])) fail(at + "/offset", "expected three numbers");
        offset = over["offset"];
        over.erase("offset");
      }
      Merge(copy, over);
    }
    // Set after the merge, so the numbered name wins over one given in "each".
    if (!pattern.empty()) copy["name"] = Named(pattern, i);
    // Looks in the original entry because "offset" has been erased from `over`. A first copy with
    // neither position nor offset keeps having no "position" field.
    const bool placed = copy.contains("position") || i > 0 || (each && (*each)[i].contains("offset"));
    if (placed) {
      Json p = copy.contains("position") ? copy["position"] : Json::array({0.0, 0.0, 0.0});
      // Checked again because the merge may have brought in another position.
      if (!IsVec3(p)) fail("each/" + std::to_string(i) + "/position", "expected three numbers");
      // With position [1, 0, 0], spacing [0.5, 0, 0] and offset [0, 0, -1], copy 2 lands at [2, 0,
      // -1].
      Json moved = Json::array();
      for (int k = 0; k < 3; ++k)
        moved.push_back(p[k].get<double>() + i * spacing[k].get<double>() + offset[k].get<double>());
      copy["position"] = moved;
    }
    out.push_back(std::move(copy));
  }
  return out;
}

struct Patterns {
  const Json* table = nullptr;
  std::vector<std::string> resolving;  // the chain of patterns being filled in, to refuse a loop
  long long nodes = 0;                 // children spelt out so far, against kMaxSpeltOutNodes
};

// A node written "like" a named pattern: the pattern's fields, with the node's own over them.
Json Like(const Json& node, const std::string& file, const std::string& path, Patterns& patterns) {
  if (!node["like"].is_string()) throw ContentError(file, path + "/like", "expected a pattern name");
  const std::string name = node["like"].get<std::string>();
  if (!patterns.table || !patterns.table->contains(name))
    throw ContentError(file, path + "/like", "no pattern named \"" + name + "\" in this file's \"patterns\"");
  // If A is like B and B is like A, the chain holds A and B when A comes up again, and that is
  // refused.
  if (std::find(patterns.resolving.begin(), patterns.resolving.end(), name) != patterns.resolving.end())
    throw ContentError(file, path + "/like", "pattern \"" + name + "\" is made from itself");
  // Works on a copy, so the table stays as written for the next node that uses the pattern.
  Json copy = (*patterns.table)[name];
  if (!copy.is_object()) throw ContentError(file, "/patterns/" + name, "expected an object");
  if (copy.contains("like")) {
    patterns.resolving.push_back(name);
    copy = Like(copy, file, "/patterns/" + name, patterns);
    patterns.resolving.pop_back();
  }
  Json over = node;
  over.erase("like");
  Merge(copy, over);
  return copy;
}

void Walk(Json& j, const std::string& file, const std::string& path, Patterns& patterns);

// One entry of a children list becomes the nodes it stands for.
// A pattern's own children may be written like other patterns, but never, however deep, like the
// pattern being filled in: that would never end.
void ExpandChild(Json child, const std::string& file, const std::string& path, Patterns& patterns, Json& out) {
  std::string pattern;
  if (child.is_object() && child.contains("like")) {
    // Kept now because the merged node no longer carries "like".
    if (child["like"].is_string()) pattern = child["like"].get<std::string>();
    child = Like(child, file, path, patterns);
  }
  if (!pattern.empty()) patterns.resolving.push_back(pattern);
  std::vector<Json> copies;
  // Comes after the pattern is merged, so a pattern may bring a "repeat" of its own and the node
  // may override just its count.
  if (child.is_object() && child.contains("repeat"))
    copies = Expand(child, file, path);
  else
    copies.push_back(std::move(child));
  for (Json& copy : copies) {
    // Counted before going deeper, so nested repeats of 1000 by 1000 stop at the limit instead of
    // being spelt out in full. Plain children count as well.
    if (++patterns.nodes > kMaxSpeltOutNodes)
      throw ContentError(file, path, "patterns and repeats stand for more than " + std::to_string(kMaxSpeltOutNodes) +
                                         " nodes");
    Walk(copy, file, path, patterns);
    out.push_back(std::move(copy));
  }
  if (!pattern.empty()) patterns.resolving.pop_back();
}

void Walk(Json& j, const std::string& file, const std::string& path, Patterns& patterns) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string at = path + "/" + it.key();
      if (it.key() == "children" && it->is_array()) {
        // Built aside because one entry may become many; error paths keep the index the entry had
        // before expansion.
        Json expanded = Json::array();
        for (size_t i = 0; i < it->size(); ++i)
          ExpandChild(std::move((*it)[i]), file, at + "/" + std::to_string(i), patterns, expanded);
        *it = std::move(expanded);
      } else {
        Walk(*it, file, at, patterns);
      }
    }
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i) Walk(j[i], file, path + "/" + std::to_string(i), patterns);
  }
}

}  // namespace

void ExpandNodeRepeats(Json& doc, const std::string& file) {
  Patterns patterns;
  Json table;
  if (doc.is_object() && doc.contains("patterns")) {
    // Taken out of the document before the walk, so patterns are expanded only where a node uses
    // them. `table` must outlive the walk, which reads it through a pointer.
    table = doc["patterns"];
    if (!table.is_object()) throw ContentError(file, "/patterns", "expected an object");
    doc.erase("patterns");
    patterns.table = &table;
  }
  Walk(doc, file, "", patterns);
}

}  // namespace engine
