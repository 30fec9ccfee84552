// Rounding of the game's screen arithmetic: to the nearest integer, halves to
// the even neighbour (58.5 gives 58, 59.5 gives 60).
#pragma once

#include <cmath>
#include <cstdint>

namespace hk {

inline std::int32_t RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even
  // unless someone changed it; the game never does.
  return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace hk
