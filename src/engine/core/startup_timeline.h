#pragma once
// Where a start's time goes, for the window's cold-start figures: marks at moments (the window
// is up, the first frame is shown) and spans that add up a kind of work wherever it runs
// (compiling shaders, generating textures). Every time is read from the steady clock, which on
// Linux is CLOCK_MONOTONIC: a harness that started the process puts the marks on its own time
// line with `mainSteadySeconds`. Cheap enough to be always on: a clock read and a short lock.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::StartupTimeline {

// The first call of a name keeps its moment; later ones change nothing.
void Mark(const std::string& name);
bool Marked(const std::string& name);
// Adds to the named span (any thread).
void Add(const std::string& span, double seconds);

// Adds its own lifetime to a span.
class Span {
 public:
  explicit Span(const char* name) : name_(name), start_(std::chrono::steady_clock::now()) {}
  ~Span();
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  const char* name_;
  std::chrono::steady_clock::time_point start_;
};

// {"mainSteadySeconds": the steady clock at main's first mark, "marksMs": {name: ms after it},
//  "spansMs": {name: total ms}, "marksThreadCpuMs": {name: the marking thread's CPU ms then},
//  "processCpuMs": every thread's CPU so far}. The origin is the first mark ever made.
nlohmann::json Report();
// Forgets everything (tests).
void Clear();

}  // namespace engine::StartupTimeline
