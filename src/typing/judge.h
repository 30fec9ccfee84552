// The keystroke judge and the romaji matcher: every character typed during
// play is taken directly, turned into kana through the romaji table, or
// charged as a miss. Both only change GameState.
#pragma once

#include <cstdint>

#include "game/game_state.h"

namespace hk {

// The character handler's work for one typed 8-bit character
// (ASCII, 8 for backspace, 13 for Enter).
void JudgeKey(GameState& state, std::uint8_t key);

// Adds `key` to RomajiBuffer and decides MatchResult (0 undecided, 1 miss,
// 2 or 3: one or two reading characters typed). Reads RemainingReading only.
void MatchRomaji(GameState& state, std::uint8_t key);

// Rounds to the nearest integer, halves to the even neighbour (58.5 -> 58,
// 59.5 -> 60); saturates at the 32-bit limits, NaN gives 0.
std::int32_t RoundHalfEven(double value);

}  // namespace hk
