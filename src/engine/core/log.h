#pragma once
// The game's log: levels, listeners and a sink to stderr.
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Numbered as listeners receive them.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

class Log {
 public:
  using Listener = std::function<void(const std::string& text, const std::string& stack, LogType type)>;

  static void Info(const std::string& text) { Write(LogType::Log, text); }
  static void Warning(const std::string& text) { Write(LogType::Warning, text); }
  static void Error(const std::string& text) { Write(LogType::Error, text); }
  static void Assert(const std::string& text) { Write(LogType::Assert, text); }
  static void Exception(const std::string& text, const std::string& stack = "") {
    Write(LogType::Exception, text, stack);
  }
  static void Write(LogType type, const std::string& text, const std::string& stack = "");

  // The one report of a fault nobody handled: an exception line whose stack names `where` (a
  // component's hook, a stage hook, an operation). Inside a catch block the first form reports
  // the exception being handled; the log listener restarts the level or quits on these lines.
  static void UnhandledException(const std::string& where);
  static void UnhandledException(const std::exception_ptr& error, const std::string& where);
  // What was thrown, as those lines word it: what() of a std::exception, else "unknown exception".
  static std::string Describe(const std::exception_ptr& error);

  // Listeners are called in the order added; the id removes one again.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);

  // Lines of at least this level go to stderr (Error, Assert and Exception always do).
  static void SetEchoInfo(bool echo);
  static void SetEcho(bool echo);

  static const char* TypeName(LogType type);
};

}  // namespace engine
