/*
 * Reads fields from one JSON object with strict checking, reporting failures as ContentError with
 * file and path. Object, Array and Enum record each key they consume, and nested objects get a
 * child reader with an extended path, so errors point at the exact field. Finish comes last and
 * rejects whatever was left unread, which catches misspelt field names. The ReadJsonValue
 * overloads report problems through a bool and an error text instead of throwing.
 */
#include "engine/content/json_reader.h"

#include <cmath>

namespace engine {

JsonReader::JsonReader(const Json& json, std::string file, std::string path)
    : json_(json), file_(std::move(file)), path_(std::move(path)) {
  if (!json_.is_object()) throw ContentError(file_, path_, "expected an object");
}

bool JsonReader::Has(const std::string& key) const { return json_.contains(key); }

// Always throws, so callers rely on it not returning: Enum, for one, ends with this call and has
// no return after it.
void JsonReader::Fail(const std::string& key, const std::string& message) const {
  throw ContentError(file_, KeyPath(key), message);
}

void JsonReader::FailHere(const std::string& message) const { throw ContentError(file_, path_, message); }

// The child reader is not finished here; the callback must call Finish on it if unknown fields
// inside the object are to be rejected. The same holds for Array.
void JsonReader::Object(const std::string& key, const std::function<void(JsonReader&)>& fn, bool required) {
  if (!Has(key)) {
    if (required) Fail(key, "missing required field");
    return;
  }
  used_.insert(key);
  const Json& j = json_.at(key);
  if (!j.is_object()) Fail(key, "expected an object");
  JsonReader child(j, file_, KeyPath(key));
  fn(child);
}

void JsonReader::Array(const std::string& key, const std::function<void(JsonReader&, size_t)>& fn, bool required) {
  if (!Has(key)) {
    if (required) Fail(key, "missing required field");
    return;
  }
  used_.insert(key);
  const Json& j = json_.at(key);
  if (!j.is_array()) Fail(key, "expected an array");
  for (size_t i = 0; i < j.size(); ++i) {
    // The index goes into the path, so an error in the third element is reported under a path
    // ending in /2.
    const std::string p = KeyPath(key) + "/" + std::to_string(i);
    if (!j[i].is_object()) throw ContentError(file_, p, "expected an object");
    JsonReader child(j[i], file_, p);
    fn(child, i);
  }
}

// Accepts a name or its index: with names "box" and "sphere", both "sphere" and 1 give 1, while 2
// or "cone" fails with the list of names. The fallback applies only when the key is absent, never
// to a bad value.
int JsonReader::Enum(const std::string& key, const std::vector<std::string>& names, int fallback, bool required) {
  if (!Has(key)) {
    if (required) Fail(key, "missing required field");
    return fallback;
  }
  used_.insert(key);
  const Json& j = json_.at(key);
  if (j.is_string()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == j.get<std::string>()) return static_cast<int>(i);
  } else if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() < static_cast<int>(names.size())) {
    return j.get<int>();
  }
  std::string list;
  for (auto& n : names) list += (list.empty() ? "" : ", ") + ("\"" + n + "\"");
  Fail(key, "expected one of " + list);
}

void JsonReader::Finish() const {
  for (auto it = json_.begin(); it != json_.end(); ++it) {
    const std::string& k = it.key();
    // Keys starting with an underscore are exempt, so a "_note" field passes without being read.
    if (!k.empty() && k[0] == '_') continue;
    if (!used_.count(k)) Fail(k, "unknown field");
  }
}

// ---- value conversions

bool ReadJsonValue(const nlohmann::ordered_json& j, bool& out, std::string& error) {
  if (!j.is_boolean()) {
    error = "expected true or false";
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool ReadJsonValue(const nlohmann::ordered_json& j, int& out, std::string& error) {
  if (!j.is_number_integer()) {
    error = "expected an integer";
    return false;
  }
  // Read at 64 bits so the range can be tested before narrowing: 3000000000 is refused rather than
  // wrapped. A literal such as 2.0 counts as floating-point and was already turned away above.
  const auto v = j.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) {
    error = "integer out of range";
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool ReadJsonValue(const nlohmann::ordered_json& j, uint32_t& out, std::string& error) {
  if (!j.is_number_integer() || j.get<int64_t>() < 0 || j.get<int64_t>() > UINT32_MAX) {
    error = "expected a non-negative integer";
    return false;
  }
  out = j.get<uint32_t>();
  return true;
}

bool ReadJsonValue(const nlohmann::ordered_json& j, double& out, std::string& error) {
  if (!j.is_number()) {
    error = "expected a number";
    return false;
  }
  // The output is written before the range test, so it may hold the rejected number after a false
  // return; use it only on success.
  out = j.get<double>();
  if (!std::isfinite(out) || std::fabs(out) > kMaxContentMagnitude) {
    error = "the number " + j.dump() + " lies beyond +-1e6, far outside any sensible value";
    return false;
  }
  return true;
}

// Goes through the double overload, so the same magnitude limit applies before narrowing.
bool ReadJsonValue(const nlohmann::ordered_json& j, float& out, std::string& error) {
  double d;
  if (!ReadJsonValue(j, d, error)) return false;
  out = static_cast<float>(d);
  return true;
}

bool ReadJsonValue(const nlohmann::ordered_json& j, std::string& out, std::string& error) {
  if (!j.is_string()) {
    error = "expected a string";
    return false;
  }
  out = j.get<std::string>();
  return true;
}

// Needs exactly N numbers; shorter or longer arrays are refused, not padded or cut. Elements are
// stored as they pass, so a failure can leave the vector partly overwritten.
template <int N, class V>
static bool ReadVector(const nlohmann::ordered_json& j, V& out, std::string& error) {
  if (!j.is_array() || j.size() != N) {
    error = "expected an array of " + std::to_string(N) + " numbers";
    return false;
  }
  for (int i = 0; i < N; ++i) {
    if (!j[i].is_number()) {
      error = "expected an array of " + std::to_string(N) + " numbers";
      return false;
    }
    double d;
    if (!ReadJsonValue(j[i], d, error)) {
      // Names the element at fault: an oversized second component gives an error starting with
      // "[1]: ".
      error = "[" + std::to_string(i) + "]: " + error;
      return false;
    }
    out[i] = static_cast<float>(d);
  }
  return true;
}

bool ReadJsonValue(const nlohmann::ordered_json& j, Vec2& out, std::string& error) { return ReadVector<2>(j, out, error); }
bool ReadJsonValue(const nlohmann::ordered_json& j, Vec3& out, std::string& error) { return ReadVector<3>(j, out, error); }
bool ReadJsonValue(const nlohmann::ordered_json& j, Vec4& out, std::string& error) { return ReadVector<4>(j, out, error); }

}  // namespace engine
