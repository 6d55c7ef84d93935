#pragma once
// The clocks of one scene.
#include <cstdint>

namespace engine {

struct Time {
  double gameTime = 0;        // seconds, scaled by timeScale; frozen at 0
  double realTime = 0;        // seconds since start, never scaled
  double fixedTime = 0;       // game time of the last physics step
  float deltaTime = 0;        // game seconds of this frame (the step length inside FixedUpdate)
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;  // physics step length: 50 Hz
  float maximumDeltaTime = 1.f / 3.f;  // longer frames are cut so a stall does not run a burst of steps
  uint64_t frameCount = 0;
  uint64_t stepCount = 0;
  bool inFixedStep = false;
  double accumulator = 0;
};

}  // namespace engine
