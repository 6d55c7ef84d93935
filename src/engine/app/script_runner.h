#pragma once
// Runs an automation script against the running app and prints results as JSON lines.
// Exit status: 0 at the end of the file or on quit, 1 at the first failing expect or until,
// 2 at a malformed line.
#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app/script_parser.h"

namespace engine {

class App;

class ScriptRunner {
 public:
  ScriptRunner(App& app, std::ostream& out, std::ostream& err);
  ~ScriptRunner();
  int RunFile(const std::string& path);
  int RunText(const std::string& text, const std::string& name = "script");

  // Reads a path (Manager.field.sub, node:PATH.PROPERTY, time.*) at this moment.
  // Returns nullopt with `error` set when the path cannot be read at all.
  std::optional<nlohmann::json> ReadPath(const std::string& path, std::string& error) const;
  // A word as a value: a JSON literal, a quoted string, a readable path, or the bare word.
  nlohmann::json ValueOf(const ScriptWord& word) const;
  static bool Compare(const nlohmann::json& got, const std::string& op, const nlohmann::json& want, std::string& error);

 private:
  struct Outcome;
  int Execute(const ScriptLine& line, bool& stop);
  void RunFrame();
  void Print(const nlohmann::json& j);
  bool SetPath(const std::string& path, const nlohmann::json& value, std::string& error);

  App& app_;
  std::ostream& out_;
  std::ostream& err_;
  std::string name_;
  int logListener_ = 0;
};

}  // namespace engine
