#pragma once
// How subsystems add commands and node properties to the automation script language.
// The core commands (time, call, get, set, expect, until, prefs, log, date, quit) live in
// script_runner.cpp; input, UI and rendering add theirs here when they are installed.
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
