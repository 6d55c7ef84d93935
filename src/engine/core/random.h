#pragma once
// The one seedable pseudo-random source of the game.
#include <cstdint>
#include <random>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  // Integer in [a, b); a when b <= a.
  int Range(int a, int b);
  // Real in [a, b] (inclusive at both ends, as the game's draws expect).
  float Range(float a, float b);
  // Real in [0, 1], both ends included.
  float Value();
  // Uniform point inside the unit disc.
  Vec2 InsideUnitCircle();

 private:
  std::mt19937_64 engine_;
  uint64_t seed_ = 0;
};

}  // namespace engine
