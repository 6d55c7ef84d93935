#pragma once
// How subsystems add commands and node properties to the automation script language.
// The core commands (time, call, get, set, expect, until, prefs, log, date, quit) live in
// script_runner.cpp; input, UI and rendering add theirs here when they are installed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class App;
class Node;

struct ScriptWord {
  std::string text;     // without the quotes
  bool quoted = false;  // written in double quotes
};

// What a command handler reports back to the runner.
struct ScriptOutcome {
  enum class Kind { Ok, Failed, Malformed };
  Kind kind = Kind::Ok;
  std::string message;  // for Failed and Malformed
  static ScriptOutcome Ok() { return {}; }
  static ScriptOutcome Fail(std::string m) { return {Kind::Failed, std::move(m)}; }
  static ScriptOutcome Bad(std::string m) { return {Kind::Malformed, std::move(m)}; }
};

struct ScriptContext {
  App& app;
  int line;
  // Runs one frame of the app (input, steps, updates, render), as the time commands do.
  std::function<void()> runFrame;
  // Prints one JSON line of output.
  std::function<void(const nlohmann::json&)> print;
  // A word's value as the core commands read it: a JSON literal, a readable path read now
  // (node:Player.position, GameMechanics.sanity), or else the word as a string.
  std::function<nlohmann::json(const ScriptWord&)> valueOf;
};

using ScriptCommand = std::function<ScriptOutcome(ScriptContext&, const std::vector<ScriptWord>& args)>;
// Reads a property of a node for `node:PATH.PROPERTY`; nullopt when the node has no such property.
using NodePropertyReader = std::function<std::optional<nlohmann::json>(const Node&)>;
// Reads or writes `node:PATH.COMPONENT.FIELD`: a field of a named component on a node (the
// entities' fields, for example node:Entities/#0.Entity.distance). Read: nullopt when the node
// has no such component or field. Write: false with `error` set.
using ComponentFieldReader = std::function<std::optional<nlohmann::json>(const Node&, const std::string& field)>;
using ComponentFieldWriter =
    std::function<bool(Node&, const std::string& field, const nlohmann::json& value, std::string& error)>;

// The largest counts and values a script line takes. Past them a line is malformed: a count
// near 2^32 would run for ever, and a movement of 1e300 pixels would leave the camera NaN.
inline constexpr uint64_t kMaxScriptFrames = 10'000'000;  // frames and steps: about 46 hours at 60 fps
inline constexpr double kMaxScriptSeconds = 86'400;       // seconds and within: a day
inline constexpr double kMaxScriptPixels = 100'000;       // a position or movement on the screen
inline constexpr double kMaxScriptCoordinate = 1'000'000; // a world position, as content allows

// A whole number 0..max written in decimal digits: "12", not "1.7", "1e3", "-1" or "0x10".
bool ParseScriptCount(const std::string& word, uint64_t max, uint64_t& out);
// A finite decimal number within lo..hi.
bool ParseScriptNumber(const std::string& word, double lo, double hi, double& out);
// Why `value` cannot replace `current` (a field's value as it reads now): a whole number for a
// whole-number field, within the range of int; a finite number within float's range for a
// number; the same field by field inside a record. Empty when it fits.
std::string ScriptValueMismatch(const nlohmann::json& current, const nlohmann::json& value);

class ScriptExtensions {
 public:
  // Replaces an earlier command of the same name.
  static void AddCommand(const std::string& name, ScriptCommand command);
  static const ScriptCommand* FindCommand(const std::string& name);
  // Several readers may serve one property name; the first that answers wins.
  static void AddNodeProperty(const std::string& name, NodePropertyReader reader);
  static std::optional<nlohmann::json> ReadNodeProperty(const std::string& name, const Node& node);
  static bool HasNodeProperty(const std::string& name);
  static void AddComponentFields(const std::string& component, ComponentFieldReader reader,
                                 ComponentFieldWriter writer = nullptr);
  static const ComponentFieldReader* FindComponentReader(const std::string& component);
  static const ComponentFieldWriter* FindComponentWriter(const std::string& component);
};

}  // namespace engine
