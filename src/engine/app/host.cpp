#include "engine/app/host.h"

#include <chrono>
#include <thread>

#include "engine/app/app.h"
#include "engine/input/input.h"

namespace engine {

namespace {
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool HeadlessHost::Open(App& app, std::string* error) {
  app_ = &app;
  return true;
}

double HeadlessHost::BeginFrame() {
  if (app_) gamepads_.Pump(Input::Of(app_->scene()));
  return frame_;
}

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
