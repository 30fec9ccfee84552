// The game's random draws: uniform over 0..n-1 without the bias of a plain
// remainder, and the same sequence for the same seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/random.h"

namespace hk {
namespace {

// An 8-bit engine that gives every value 0..255 once per cycle, so that one
// cycle shows a draw's exact distribution.
struct CyclingByteEngine {
  using result_type = std::uint8_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 255; }
  unsigned next = 0;
  result_type operator()() { return static_cast<result_type>(next++ & 0xFF); }
};

TEST(Random, EveryValueIsEquallyLikelyForSmallN) {
  for (const std::uint32_t n : {3u, 5u, 6u, 7u, 10u, 100u, 255u}) {
    SCOPED_TRACE(n);
    CyclingByteEngine engine;
    std::vector<int> counts(n);
    // Draw until the source has gone round its cycle exactly n times.
    while (engine.next < 256 * n) ++counts[UniformBelow(engine, n)];
    EXPECT_EQ(engine.next, 256 * n);
    for (std::uint32_t v = 0; v < n; ++v) EXPECT_EQ(counts[v], counts[0]) << "value " << v;
  }
}

TEST(Random, LargeRangesAreFairAndASeedRepeatsItsSequence) {
  // n = 1.5 * 2^30: a plain remainder of the 32-bit engine gives the lower
  // two thirds of the range three chances in four instead of two in three.
  constexpr std::int32_t n = 1610612736;
  Random random;
  random.Seed(20261217);
  int low = 0;
  constexpr int kDraws = 30000;
  for (int i = 0; i < kDraws; ++i) low += random.Next(n) < 2 * (n / 3);
  EXPECT_NEAR(static_cast<double>(low) / kDraws, 2.0 / 3, 0.02);

  Random a, b;
  a.Seed(7);
  b.Seed(7);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.Next(390), b.Next(390));
  EXPECT_EQ(a.Next(0), 0);
  EXPECT_EQ(a.Next(1), 0);
}

}  // namespace
}  // namespace hk
