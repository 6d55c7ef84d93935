#include "engine/core/random.h"

#include <cmath>

namespace engine {

void Random::Seed(uint64_t seed) {
  seed_ = seed;
  engine_.seed(seed);
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  // Widen first: b - a can overflow int for extreme bounds.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  std::uniform_int_distribution<uint64_t> d(0, span - 1);
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(d(engine_)));
}

float Random::Value() {
  // 24 bits of mantissa over 2^24 gives both 0 and exactly 1.
  const uint64_t bits = engine_() >> 40;
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

Vec2 Random::InsideUnitCircle() {
  // The square root keeps the density uniform over the area, not the radius.
  const float r = std::sqrt(Value());
  const float angle = Value() * 6.28318530718f;
  Vec2 p(r * std::cos(angle), r * std::sin(angle));
  const float len = glm::length(p);
  if (len > 1.f) p /= len;
  return p;
}

}  // namespace engine
