#pragma once
// The icon set of the UI, drawn by code at start-up from simple vector shapes: white shapes on
// transparency, tinted by the Image that shows them.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class UiIcons {
 public:
  // battery, key, bottle, flashlight, hand, locker, door, vent, slushie, pause, run, settings,
  // star, lock, eye, check, cross, back, play, heart, stamina, trophy, clock, circle, ring,
  // menu, sound, flag.
  static const std::vector<std::string>& Names();
  static bool Has(const std::string& name);
  // Coverage (0..255) of one icon in a square of `cellPixels`, rows top to bottom. Empty for an
  // unknown name.
  static std::vector<uint8_t> Paint(const std::string& name, int cellPixels);
};

}  // namespace engine
