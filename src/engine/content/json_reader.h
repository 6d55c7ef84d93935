#pragma once
// Reads one JSON object into a definition struct, tracking the file and path so every error
// names both, and reporting fields nobody asked for (usually a typo) as errors.
//
//   JsonReader r(json, "content/levels.json", "/levels/2");
//   r.Required("levelNumber", level.levelNumber);
//   r.Optional("entitySpawnrate", level.entitySpawnrate);
//   r.Finish();   // throws on unknown fields
#include <cstdio>
#include <functional>
#include <type_traits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/content_error.h"
#include "engine/core/math.h"

namespace engine {

class JsonReader {
 public:
  using Json = nlohmann::ordered_json;
  JsonReader(const Json& json, std::string file, std::string path = "");

  const Json& json() const { return json_; }
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  bool Has(const std::string& key) const;
  [[noreturn]] void Fail(const std::string& key, const std::string& message) const;
  [[noreturn]] void FailHere(const std::string& message) const;

  template <class T>
  void Required(const std::string& key, T& out) {
    if (!Has(key)) Fail(key, "missing required field");
    Read(key, out);
  }
  template <class T>
  bool Optional(const std::string& key, T& out) {
    if (!Has(key)) return false;
    Read(key, out);
    return true;
  }
  // Marks a key as used without reading it (read by hand through json()).
  void Skip(const std::string& key) { used_.insert(key); }
  // A nested object read by `fn` with its own path.
  void Object(const std::string& key, const std::function<void(JsonReader&)>& fn, bool required = false);
  // Each element of an array read by `fn` (index given) with its own path.
  void Array(const std::string& key, const std::function<void(JsonReader&, size_t)>& fn, bool required = false);
  // A string that must be one of `names`; returns its index.
  int Enum(const std::string& key, const std::vector<std::string>& names, int fallback, bool required = false);
  // Fails at `key` unless lo <= value <= hi (a field already read).
  template <class T>
  void InRange(const std::string& key, T value, T lo, T hi) const {
    if (!(value >= lo && value <= hi))
      Fail(key, "must lie between " + FormatNumber(lo) + " and " + FormatNumber(hi) + ", is " + FormatNumber(value));
  }
  // Throws on keys not read (except those starting with "_", which are comments).
  void Finish() const;
  JsonReader Child(const Json& json, const std::string& subpath) const { return JsonReader(json, file_, path_ + subpath); }

 private:
  template <class T>
  static std::string FormatNumber(T v) {
    if constexpr (std::is_floating_point_v<T>) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
      return buf;
    } else {
      return std::to_string(v);
    }
  }
  template <class T>
  void Read(const std::string& key, T& out);
  std::string KeyPath(const std::string& key) const { return path_ + "/" + key; }

  const Json& json_;
  std::string file_;
  std::string path_;
  std::set<std::string> used_;
};

// No number in content is meant to lie beyond this: rooms are tens of units, sounds run to a
// few tens of thousands of hertz. Far larger values (1e300, -1e9) are typing slips that would
// fail much later in play, so every real number read from content is held to it.
inline constexpr double kMaxContentMagnitude = 1e6;

// Conversions with clear errors; each returns false with a message on a type mismatch, and
// real numbers also on a value beyond kMaxContentMagnitude.
bool ReadJsonValue(const nlohmann::ordered_json& j, bool& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, int& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, uint32_t& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, float& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, double& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, std::string& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, Vec2& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, Vec3& out, std::string& error);
bool ReadJsonValue(const nlohmann::ordered_json& j, Vec4& out, std::string& error);
template <class T>
bool ReadJsonValue(const nlohmann::ordered_json& j, std::vector<T>& out, std::string& error) {
  if (!j.is_array()) {
    error = "expected an array";
    return false;
  }
  out.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    T v{};
    if (!ReadJsonValue(j[i], v, error)) {
      error = "[" + std::to_string(i) + "]: " + error;
      return false;
    }
    out.push_back(std::move(v));
  }
  return true;
}
template <class T>
bool ReadJsonValue(const nlohmann::ordered_json& j, std::optional<T>& out, std::string& error) {
  T v{};
  if (!ReadJsonValue(j, v, error)) return false;
  out = std::move(v);
  return true;
}

template <class T>
void JsonReader::Read(const std::string& key, T& out) {
  used_.insert(key);
  std::string error;
  if (!ReadJsonValue(json_.at(key), out, error)) Fail(key, error);
}

}  // namespace engine
