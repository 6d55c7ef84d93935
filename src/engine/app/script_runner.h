#pragma once
// Runs an automation script against the running app and prints results as JSON lines.
// Exit status: 0 at the end of the file or on quit, 1 at the first failing expect or until,
// 2 at a malformed line.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/script_extensions.h"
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
  // One line on its way through a command: its words and the flag that ends the run.
  struct Line {
    const ScriptLine& line;
    const std::vector<ScriptWord>& w;  // w[0] is the command
    size_t argc;                       // words after the command
    bool& stop;
  };
  using Command = int (ScriptRunner::*)(Line&);
  // The built-in commands by name; subsystems add theirs through ScriptExtensions.
  static const std::map<std::string, Command>& Commands();

  int Execute(const ScriptLine& line, bool& stop);
  int Dispatch(Line& l);
  // Status 2, naming the line.
  int Malformed(const Line& l, const std::string& message);
  // Status 1, naming the line; 0 (and the run stops) when time ran out because the app quit.
  int Failed(Line& l, const std::string& message);
  // Runs frames until `done` holds; false when `maxFrames` ran out first.
  bool RunUntil(const std::function<bool()>& done, uint64_t maxFrames);

  int Frames(Line& l);
  int Steps(Line& l);
  int Seconds(Line& l);
  int UntilOrExpect(Line& l);
  int CallOperation(Line& l);
  int Get(Line& l);
  int Set(Line& l);
  int PrefsCommand(Line& l);
  int LogCommand(Line& l);
  int Date(Line& l);
  int Quit(Line& l);
  int Extension(Line& l, const ScriptCommand& command);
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
