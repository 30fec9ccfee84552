// Helpers for the typing tests: a play state at the start of a phrase and
// typing a string of keys through the judge.
#pragma once

#include <string_view>

#include "game/game_state.h"
#include "typing/judge.h"

namespace hk::test {

inline GameState PlayState(std::u16string_view reading, std::int32_t mode = 0) {
  GameState s;
  s.Scene = scenePlay;
  s.PlayPhase = phaseTyping;
  s.Clock = 60000;
  s.Mode = mode;
  s.Round = 1;
  s.PhraseMissDivisor = 1;
  s.RemainingReading = std::u16string(reading);
  return s;
}

inline void Type(GameState& s, std::string_view keys) {
  for (char k : keys) JudgeKey(s, static_cast<std::uint8_t>(k));
}

// Calls the matcher alone, as the judge does (MatchResult 0 on entry).
inline std::int32_t Match(GameState& s, char key) {
  s.MatchResult = 0;
  MatchRomaji(s, static_cast<std::uint8_t>(key));
  return s.MatchResult;
}

}  // namespace hk::test
