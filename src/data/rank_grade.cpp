#include <array>

#include "data/phrases.h"

namespace hk {
namespace {

// The ladder of each mode: the lowest graded score and the points per grade.
struct Ladder {
  std::int32_t base;
  std::int32_t step;
};

constexpr std::array<Ladder, 4> kLadders{{
    {10000, 500},
    {20000, 1000},
    {30000, 1500},
    {10000, 2500},
}};

constexpr int kLadderSteps = 60;
constexpr std::array<char, 5> GradeLetters{'D', 'C', 'B', 'A', 'S'};

}  // namespace

std::string RankGrade(std::int32_t score, std::int32_t mode) {
  const Ladder& ladder = kLadders.at(static_cast<std::size_t>(mode));
  if (score < ladder.base) return "--";
  // The top of the ladder is compared in 64 bits so a score near the 32-bit
  // limit cannot wrap around.
  if (static_cast<std::int64_t>(score) >= ladder.base + std::int64_t{kLadderSteps} * ladder.step) return "SS";
  std::int32_t n = (score - ladder.base) / ladder.step;
  char letter = n < 10 ? 'E' : GradeLetters[static_cast<std::size_t>(n / 10 - 1)];
  return std::string{letter, static_cast<char>('0' + n % 10)};
}

}  // namespace hk
