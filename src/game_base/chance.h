#pragma once
// The content's chances: "n in outOf", drawn from the scene's random source.
#include "engine/core/assert.h"
#include "engine/core/random.h"

namespace quarnel {

inline constexpr int kPercent = 100;

// A chance of `chance` in `outOf`, by a whole number drawn in [1, outOf]: 0 never, outOf or more always.
inline bool Roll(engine::Random& rnd, int chance, int outOf) {
  QUARNEL_ASSERT(outOf > 0, "a chance is drawn out of at least one");
  return rnd.Range(1, outOf + 1) <= chance;
}

}  // namespace quarnel
