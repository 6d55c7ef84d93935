#pragma once
// How managers show their fields to scripts and the debug overlay: each lists its fields by
// name and type, read and (where allowed) written as JSON.
//
//   void GameManager::Inspect(FieldList& f) {
//     f.Add("gamePaused", gamePaused);
//     f.Add("currentLevel", currentLevel);     // a record: needs to_json / from_json
//     f.AddReadOnly("playtime", [] { return GetPlaytime(); });
//   }
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/handle.h"

namespace engine {

struct InspectedField {
  std::string name;
  std::string type;  // "bool", "int", "float", "string", "record", "list", ...
  std::function<nlohmann::json()> get;
  std::function<void(const nlohmann::json&)> set;  // empty: read-only
};

template <class T>
std::string InspectTypeName() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return "int";
  else if constexpr (std::is_floating_point_v<T>) return "float";
  else if constexpr (std::is_same_v<T, std::string>) return "string";
  else return "record";
}

class FieldList {
 public:
  template <class T>
  void Add(const std::string& name, T& ref) {
    fields_.push_back({name, InspectTypeName<T>(), [&ref] { return nlohmann::json(ref); },
                       [&ref](const nlohmann::json& j) { ref = j.get<T>(); }});
  }
  template <class T>
  void AddList(const std::string& name, T& ref) {
    fields_.push_back({name, "list", [&ref] { return nlohmann::json(ref); }, nullptr});
  }
  template <class G>
  void AddReadOnly(const std::string& name, G getter, std::string type = "") {
    fields_.push_back({name, type.empty() ? "value" : type, [getter] { return nlohmann::json(getter()); }, nullptr});
  }
  void AddCustom(InspectedField field) { fields_.push_back(std::move(field)); }
  const std::vector<InspectedField>& fields() const { return fields_; }
  const InspectedField* Find(const std::string& name) const;

 private:
  std::vector<InspectedField> fields_;
};

class Inspectable {
 public:
  virtual ~Inspectable() = default;
  virtual void Inspect(FieldList& fields) = 0;
};

// The managers a script can reach by name ("GameManager.gamePaused").
class Inspection {
 public:
  void Register(const std::string& name, Inspectable* target);
  void Unregister(const std::string& name, Inspectable* target);
  Inspectable* Find(const std::string& name) const;
  std::vector<std::string> Names() const;
  // All fields of a manager, freshly listed.
  FieldList Fields(const std::string& name) const;

 private:
  std::map<std::string, Inspectable*> targets_;
};

}  // namespace engine
