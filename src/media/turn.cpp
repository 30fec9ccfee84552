#include <array>
#include <cmath>
#include <numbers>

#include "media/services.h"

namespace hk {
namespace {

// cos(2*pi*i/256), filled once at program start.
const std::array<double, 256> kTurnTable = [] {
  std::array<double, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = std::cos(2.0 * std::numbers::pi * i / 256.0);
  return t;
}();

}  // namespace

double TurnCos(int angle) { return kTurnTable[static_cast<unsigned>(angle) & 0xFFu]; }
double TurnSin(int angle) { return kTurnTable[(static_cast<unsigned>(angle) + 192u) & 0xFFu]; }

int PointsToPixels(int points) {
  // points * 96 / 72, halves away from zero.
  const double px = points * 96.0 / 72.0;
  return static_cast<int>(std::lround(px));
}

}  // namespace hk
