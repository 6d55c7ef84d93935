/*
 * Sends each message through Write, first to stderr and then to the registered listeners, with
 * settings and listeners in one shared state. The echo settings affect stderr only; listeners are
 * called either way.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {
struct LogState {
  std::vector<std::pair<int, Log::Listener>> listeners;
  int nextId = 1;
  bool echo = true;
  bool echoInfo = true;
  int depth = 0;
};
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

const char* Log::TypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "error";
    case LogType::Assert: return "assert";
    case LogType::Warning: return "warning";
    case LogType::Log: return "info";
    case LogType::Exception: return "exception";
  }
  return "?";
}

void Log::Write(LogType type, const std::string& text, const std::string& stack) {
  auto& s = State();
  if (s.echo && (s.echoInfo || type != LogType::Log)) {
    if (type == LogType::Exception && !stack.empty())
      std::fprintf(stderr, "[%s] %s (in %s)\n", TypeName(type), text.c_str(), stack.c_str());
    else
      std::fprintf(stderr, "[%s] %s\n", TypeName(type), text.c_str());
  }
  // A listener that logs must not recurse without end.
  if (s.depth > 4) return;
  // The outermost call enters at depth 0. Nested calls entering at 1 to 4 still reach listeners;
  // one entering at 5 has only been printed.
  ++s.depth;
  auto snapshot = s.listeners;  // a listener may add or remove listeners
  // Because of the copy, a listener removed during this loop still gets the current message, and
  // one added gets only later ones.
  for (auto& [id, listener] : snapshot) {
    try {
      listener(text, stack, type);
    } catch (...) {
      // Printed directly, since Write would call the same listener again. Swallowing the exception
      // also lets depth come back down.
      std::fprintf(stderr, "[error] a log listener threw\n");
    }
  }
  --s.depth;
}

// Outside a catch block current_exception is null, which Describe words as "unknown exception".
void Log::UnhandledException(const std::string& where) { UnhandledException(std::current_exception(), where); }

void Log::UnhandledException(const std::exception_ptr& error, const std::string& where) {
  // Whatever was thrown, a std::exception or not, becomes one line of the same shape.
  Exception(Describe(error), where);
}

std::string Log::Describe(const std::exception_ptr& error) {
  if (error) {
    try {
      // Rethrowing gives access to the exception's type; whatever is not a std::exception ends at
      // the fixed text below.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
    }
  }
  return "unknown exception";
}

int Log::AddListener(Listener listener) {
  auto& s = State();
  s.listeners.emplace_back(s.nextId, std::move(listener));
  return s.nextId++;
}

void Log::RemoveListener(int id) {
  auto& l = State().listeners;
  std::erase_if(l, [id](const auto& p) { return p.first == id; });
}

void Log::SetEcho(bool echo) { State().echo = echo; }
void Log::SetEchoInfo(bool echo) { State().echoInfo = echo; }

}  // namespace engine
