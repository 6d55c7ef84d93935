#pragma once
// The options as the options screen last applied them, for the managers that read them every
// frame (the look, the view angle, the captions); the shipped values until the screen applies
// the profile's, and without a screen at all, so tests of the look work alone.
namespace quarnel {

struct AppliedOptions {
  static constexpr float kShippedFieldOfView = 65.f;

  float mouse = 1.f, touch = 1.f, fov = kShippedFieldOfView;
  bool reducedFlashing = false, captions = false, haptics = false;
  int hudTextSize = 0;

  // The values in force.
  static AppliedOptions& Now() {
    static AppliedOptions now;
    return now;
  }
};

}  // namespace quarnel
