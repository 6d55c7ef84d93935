/*
 * Holds the name tables through which scripts reach commands, node properties and component
 * fields, plus the checks that turn script words and JSON values into bounded ones. Set-up code
 * fills the tables with the Add functions, and lookups return null or nullopt for names not found.
 */
#include "engine/app/script_extensions.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <map>

#include "engine/core/float_text.h"

namespace engine {

namespace {
// Like the two tables below, created on first call, so registration does not depend on the order
// in which static objects are built.
std::map<std::string, ScriptCommand>& Commands() {
  static std::map<std::string, ScriptCommand> c;
  return c;
}
std::map<std::string, std::vector<NodePropertyReader>>& Properties() {
  static std::map<std::string, std::vector<NodePropertyReader>> p;
  return p;
}
// Either half may be left empty; the Find functions then return null for it.
struct ComponentFields {
  ComponentFieldReader read;
  ComponentFieldWriter write;
};
std::map<std::string, ComponentFields>& Components() {
  static std::map<std::string, ComponentFields> c;
  return c;
}
}  // namespace

bool ParseScriptCount(const std::string& word, uint64_t max, uint64_t& out) {
  if (word.empty() || word.size() > 20) return false;
  uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests for overflow before multiplying. With v at 1844674407370955161 a next digit of 5 still
    // fits the 64 bits, while 6 is refused.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  if (v > max) return false;
  out = v;
  return true;
}

bool ParseScriptNumber(const std::string& word, double lo, double hi, double& out) {
  double d = 0;
  // Both bounds are inclusive. The finite test is needed for NaN, which would pass the two
  // comparisons.
  if (word.empty() || !ParseDouble(word, d) || !std::isfinite(d) || d < lo || d > hi) return false;
  out = d;
  return true;
}

// Returns "" when no mismatch is found, otherwise the reason. The type of the current value
// decides which rule applies.
std::string ScriptValueMismatch(const nlohmann::json& current, const nlohmann::json& value) {
  if (current.is_number_integer() || current.is_number_unsigned()) {
    if (!value.is_number()) return "takes a whole number, got " + value.dump();
    const double d = value.get<double>();
    // Judged by value, not JSON type: 3.0 passes for a whole number, 3.5 does not.
    if (!(d == std::floor(d)) || d < INT_MIN || d > INT_MAX)
      return "takes a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ", got " +
             value.dump();
    return "";
  }
  if (current.is_number_float()) {
    if (!value.is_number()) return "takes a number, got " + value.dump();
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return "takes a finite number within float's range, got " + value.dump();
    return "";
  }
  if (current.is_boolean() && !value.is_boolean()) return "takes true or false, got " + value.dump();
  if (current.is_string() && !value.is_string()) return "takes a string, got " + value.dump();
  if (current.is_object() && value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!current.contains(it.key())) continue;  // the record's own reader names unknown fields
      const std::string why = ScriptValueMismatch(current[it.key()], it.value());
      // Each level puts its key in front, so a string for x inside pos reads: pos x takes a
      // number, got "a".
      if (!why.empty()) return it.key() + " " + why;
    }
  }
  return "";
}

void ScriptExtensions::AddCommand(const std::string& name, ScriptCommand command) {
  Commands()[name] = std::move(command);
}

// The pointer leads into the map, whose entries stay put when others are added; adding the same
// name again replaces the command behind it.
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
  // Several readers can share a name. They are asked in the order added, and the first that
  // returns a value wins.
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
