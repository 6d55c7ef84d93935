#pragma once
// The clocks of one scene.
#include <cmath>
#include <cstdint>

namespace engine {

struct Time {
  double gameTime = 0;        // seconds, scaled by timeScale; frozen at 0
  double realTime = 0;        // seconds since start, never scaled
  double fixedTime = 0;       // game time of the last physics step
  float deltaTime = 0;        // game seconds of this frame (the step length inside FixedUpdate)
  float unscaledDeltaTime = 0;
  double unscaledDeltaSeconds = 0;  // the same frame length at full precision, for frame counts
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;  // physics step length: 50 Hz
  float maximumDeltaTime = 1.f / 3.f;  // longer frames are cut so a stall does not run a burst of steps
  uint64_t frameCount = 0;
  uint64_t stepCount = 0;
  bool inFixedStep = false;
  double accumulator = 0;

  // Whole frames of the last frame's length in `seconds`, or `fallback` before the first frame.
  // Even in double precision 1 / (1 / n) can land just under n (93, 99, 105 Hz and more), so a
  // hair of slack keeps a whole count whole.
  int FramesIn(double seconds, int fallback) const {
    if (!(unscaledDeltaSeconds > 0)) return fallback;
    return static_cast<int>(std::floor(seconds / unscaledDeltaSeconds + 1e-7));
  }
};

}  // namespace engine
