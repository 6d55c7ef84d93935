#include "engine/app/host.h"

#include <chrono>
#include <thread>

namespace engine {

namespace {
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

double HeadlessHost::BeginFrame() { return frame_; }

void HeadlessHost::EndFrame() {
  if (!pace_) return;
  // Paced runs (play without a window) sleep to real time instead of spinning a core.
  const double now = Now();
  if (nextDeadline_ < 0) nextDeadline_ = now;
  nextDeadline_ += frame_;
  if (nextDeadline_ > now)
    std::this_thread::sleep_for(std::chrono::duration<double>(nextDeadline_ - now));
  else
    nextDeadline_ = now;
}

}  // namespace engine
