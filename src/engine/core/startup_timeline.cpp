#include "engine/core/startup_timeline.h"

#include <map>
#include <mutex>
#include <optional>

namespace engine::StartupTimeline {

namespace {

using Clock = std::chrono::steady_clock;

struct State {
  std::mutex mutex;
  std::optional<Clock::time_point> origin;
  std::map<std::string, Clock::time_point> marks;
  std::map<std::string, double> spans;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void Mark(const std::string& name) {
  const Clock::time_point now = Clock::now();
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.origin) s.origin = now;
  s.marks.emplace(name, now);
}

bool Marked(const std::string& name) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.marks.count(name) != 0;
}

void Add(const std::string& span, double seconds) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.spans[span] += seconds;
}

Span::~Span() { Add(name_, std::chrono::duration<double>(Clock::now() - start_).count()); }

nlohmann::json Report() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  nlohmann::json marks = nlohmann::json::object(), spans = nlohmann::json::object();
  const Clock::time_point origin = s.origin.value_or(Clock::now());
  for (const auto& [name, at] : s.marks) marks[name] = std::chrono::duration<double, std::milli>(at - origin).count();
  for (const auto& [name, seconds] : s.spans) spans[name] = seconds * 1e3;
  return {{"mainSteadySeconds", std::chrono::duration<double>(origin.time_since_epoch()).count()},
          {"marksMs", marks},
          {"spansMs", spans}};
}

void Clear() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.origin.reset();
  s.marks.clear();
  s.spans.clear();
}

}  // namespace engine::StartupTimeline
