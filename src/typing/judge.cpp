// The keystroke judge: takes a typed character directly or through the romaji
// matcher, consumes the reading, scores, completes phrases and charges misses.
#include "typing/judge.h"

#include <cmath>
#include <limits>
#include <string>

#include "typing/key_character.h"

namespace hk {
namespace {

// Taken off Clock per miss, which lowers both per-character and per-phrase scores.
constexpr std::int32_t kMissPenalty = 3000;
constexpr std::int32_t kPhrasesPerGame = 30;
constexpr std::int32_t kSurvivalMode = 3;

// Game integers are 32 bits; sums wrap instead of overflowing (only
// reachable far outside a real game).
std::int32_t Wrap32(std::int64_t value) { return static_cast<std::int32_t>(value); }

// Only A to Z are lowered, so a capital letter in the reading is hit by its lowercase key.
char16_t LowercaseAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; }

bool IsDirectHit(const GameState& state, std::uint8_t key) {
  // A direct hit needs no waiting romaji letters; the caller guarantees a non-empty reading.
  return state.RomajiBuffer.empty() && KeyCharacter(key) == LowercaseAscii(state.RemainingReading[0]);
}

void CompletePhrase(GameState& state) {
  // Clock 60000 with divisor 1 gives 600; Clock 57000 after one miss, divisor 2, gives 285; the
  // result is then multiplied by Mode + 1.
  const double base = static_cast<double>(state.Clock) / state.PhraseMissDivisor / 100.0;
  const std::int32_t bonus = Wrap32(std::int64_t{RoundHalfEven(base)} * (state.Mode + 1));
  state.Score = Wrap32(std::int64_t{state.Score} + bonus);
  state.PhraseBonus = Wrap32(std::int64_t{state.PhraseBonus} + bonus);
  state.Scene = sceneNextPhrase;
  state.Round = Wrap32(std::int64_t{state.Round} + 1);
  state.SoundCue = 2;
  // Round is counted first, so a game started at round 1 ends as its 30th phrase completes;
  // survival mode never ends here.
  if (state.Round > kPhrasesPerGame && state.Mode < kSurvivalMode) {
    state.PlayPhase = phaseEnded;
    // Mode 0 with 4 misses gives 6000; 11 misses would give -1000, shown as 0.
    const std::int64_t endBonus = std::int64_t{state.Mode + 1} * 10000 - std::int64_t{state.MissCount} * 1000;
    state.BonusShown = endBonus < 0 ? 0 : Wrap32(endBonus);
    state.BonusMessage = "HB BONUS : " + std::to_string(state.BonusShown);  // ASCII, the same in code page 932
    state.Score = Wrap32(std::int64_t{state.Score} + state.BonusShown);
  }
}

void AcceptCharacters(GameState& state) {
  // MatchResult 2 drops one reading character, 3 drops two.
  state.RemainingReading.erase(0, static_cast<std::size_t>(state.MatchResult - 1));
  // Clock 58500 gives 58 per unit, so one character (MatchResult 2) adds 116 and two add 174.
  const std::int32_t perUnit = RoundHalfEven(static_cast<double>(state.Clock) / 1000.0);
  state.Score = Wrap32(std::int64_t{state.Score} + std::int64_t{perUnit} * state.MatchResult);
  state.SoundCue = 8;
  if (state.RemainingReading.empty()) CompletePhrase(state);
}

void ChargeMiss(GameState& state) {
  state.Clock = Wrap32(std::int64_t{state.Clock} - kMissPenalty);
  state.MissCount = Wrap32(std::int64_t{state.MissCount} + 1);
  state.PhraseMissDivisor = Wrap32(std::int64_t{state.PhraseMissDivisor} + 1);
  state.SoundCue = 3;
}

}  // namespace

std::int32_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  double whole = std::floor(value);
  const double fraction = value - whole;
  // An odd floor rounds a half up, an even one keeps it: floor(-2.5) is -3, odd, so -2.5 gives -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  if (whole < lo) return std::numeric_limits<std::int32_t>::min();
  if (whole > hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(whole);
}

void JudgeKey(GameState& state, std::uint8_t key) {
  // An empty reading cannot occur in play; it is ignored like any other
  // key outside typing.
  if (state.Scene != scenePlay || state.PlayPhase != phaseTyping || state.RemainingReading.empty()) return;
  // MatchRomaji leaves 0 while letters wait, so it starts at 0; SoundCue 1 remains when nothing is
  // decided.
  state.MatchResult = 0;
  state.SoundCue = 1;
  if (IsDirectHit(state, key)) {
    state.MatchResult = 2;
  } else {
    MatchRomaji(state, key);
  }
  if (state.MatchResult >= 2) {
    AcceptCharacters(state);
  } else if (state.MatchResult == 1) {
    ChargeMiss(state);
  }
}

}  // namespace hk
