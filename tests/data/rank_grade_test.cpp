// The grade ladder of each mode, at its boundaries.
#include <gtest/gtest.h>

#include <climits>

#include "data/phrases.h"

namespace hk {
namespace {

// One expected result: the ladder is picked by `mode`, and `grade` is the two-character text
// RankGrade must return for `score`.
struct GradeCase {
  std::int32_t mode;
  std::int32_t score;
  const char* grade;
};

TEST(RankGrade, LadderBoundaries) {
  // Each ladder starts at E0 and climbs ten digits per letter through E, D, C, B, A, S, then SS.
  // Mode 0 starts at 10000 with 500 points per digit (10500 is E1), so SS starts at 10000 + 6 ×
  // 5000 = 40000. Mode 1 steps 1000 from 20000, mode 2 steps 1500 from 30000, and mode 3 steps
  // 2500 from 10000.
  const GradeCase cases[] = {
      {0, 9999, "--"},   {0, 10000, "E0"},   {0, 10499, "E0"},  {0, 10500, "E1"},  {0, 14999, "E9"},
      {0, 15000, "D0"},  {0, 20000, "C0"},   {0, 25000, "B0"},  {0, 30000, "A0"},  {0, 34999, "A9"},
      {0, 35000, "S0"},  {0, 39999, "S9"},   {0, 40000, "SS"},  {0, INT32_MAX, "SS"},
      {1, 19999, "--"},  {1, 20000, "E0"},   {1, 29999, "E9"},  {1, 30000, "D0"},  {1, 79999, "S9"},
      {1, 80000, "SS"},
      {2, 29999, "--"},  {2, 30000, "E0"},   {2, 44999, "E9"},  {2, 45000, "D0"},  {2, 119999, "S9"},
      {2, 120000, "SS"},
      {3, 9999, "--"},   {3, 10000, "E0"},   {3, 34999, "E9"},  {3, 35000, "D0"},  {3, 159999, "S9"},
      {3, 160000, "SS"}, {3, INT32_MAX, "SS"},
  };
  for (const GradeCase& c : cases) {
    EXPECT_EQ(RankGrade(c.score, c.mode), c.grade) << "mode " << c.mode << ", score " << c.score;
  }
}

TEST(RankGrade, ZeroAndNegativeScoresAreBelowEveryLadder) {
  for (std::int32_t mode = 0; mode < 4; ++mode) {
    for (std::int32_t score : {0, -1, -500, INT32_MIN}) {
      EXPECT_EQ(RankGrade(score, mode), "--") << "mode " << mode << ", score " << score;
    }
  }
}

TEST(RankGrade, EveryGradeOfTheLadderInOrderAndTwoCharactersLong) {
  // Walking mode 1's ladder one step at a time meets each grade exactly once.
  const std::string letters = "EDCBAS";
  for (std::int32_t n = 0; n < 60; ++n) {
    // n / 10 picks the letter and n % 10 the digit. For example, n = 23 expects "C3" for every
    // score from 43000 through 43999.
    std::string expected{letters[static_cast<std::size_t>(n / 10)], static_cast<char>('0' + n % 10)};
    EXPECT_EQ(RankGrade(20000 + n * 1000, 1), expected);
    EXPECT_EQ(RankGrade(20000 + n * 1000 + 999, 1), expected);
  }
  // A stride of 777 from -3000 passes through "--", every lettered grade and "SS" in every mode,
  // and each result must still be two characters.
  for (std::int32_t score = -3000; score < 200000; score += 777) {
    for (std::int32_t mode = 0; mode < 4; ++mode) EXPECT_EQ(RankGrade(score, mode).size(), 2u);
  }
}

}  // namespace
}  // namespace hk
