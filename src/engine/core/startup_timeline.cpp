/*
 * Collects start-up timings in one process-wide record: named marks, each with the CPU time of the
 * thread that made it, and named spans that add up seconds. Mark, Add and Span's destructor write
 * to it under one mutex, so they can be called from different threads. Report reads the record
 * under the same mutex and gives each mark's distance from the origin. Clear empties the record,
 * so the next mark sets a new origin.
 */
#include "engine/core/startup_timeline.h"

#include <map>
#include <mutex>
#include <optional>
#include <time.h>

namespace engine::StartupTimeline {

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds of the calling thread, or of the whole process: on a shared machine wall time
// swings with the others' load, these far less. Zero where there is no such clock.
double CpuSeconds([[maybe_unused]] bool thread) {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
  timespec ts{};
  clock_gettime(thread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
#else
  return 0;
#endif
}

struct State {
  std::mutex mutex;
  std::optional<Clock::time_point> origin;
  std::map<std::string, Clock::time_point> marks;
  std::map<std::string, double> markCpu;  // the marking thread's CPU seconds
  std::map<std::string, double> spans;
};

State& state() {
  // Built on first use, which lets code that runs during static initialisation make marks too.
  static State s;
  return s;
}

}  // namespace

void Mark(const std::string& name) {
  // Both clocks are read before the lock is taken, so waiting for another thread does not shift
  // the recorded moment.
  const Clock::time_point now = Clock::now();
  const double cpu = CpuSeconds(true);
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.origin) s.origin = now;
  // emplace succeeds just for a new name, so the CPU figure always belongs to the same call as the
  // kept moment.
  if (s.marks.emplace(name, now).second) s.markCpu[name] = cpu;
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
  nlohmann::json marks = nlohmann::json::object(), spans = nlohmann::json::object(), cpu = nlohmann::json::object();
  // Without a mark the current time stands in. With marks at 2.0 s and 2.5 s the second is
  // reported as 500 ms.
  const Clock::time_point origin = s.origin.value_or(Clock::now());
  for (const auto& [name, at] : s.marks) marks[name] = std::chrono::duration<double, std::milli>(at - origin).count();
  for (const auto& [name, seconds] : s.spans) spans[name] = seconds * 1e3;
  for (const auto& [name, seconds] : s.markCpu) cpu[name] = seconds * 1e3;
  return {{"mainSteadySeconds", std::chrono::duration<double>(origin.time_since_epoch()).count()},
          {"marksMs", marks},
          {"spansMs", spans},
          {"marksThreadCpuMs", cpu},
          {"processCpuMs", CpuSeconds(false) * 1e3}};
}

void Clear() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.origin.reset();
  s.marks.clear();
  s.markCpu.clear();
  s.spans.clear();
}

}  // namespace engine::StartupTimeline
