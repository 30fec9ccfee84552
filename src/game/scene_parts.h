// Pieces shared by the scene steps: the picture numbers and the menu
// character's bounce of the title and the ranking board.
#pragma once

#include "game/game_state.h"

namespace hk {

inline constexpr int kLogoImage = 0;
inline constexpr int kTitleImage = 1;
inline constexpr int kFirstCharacterImage = 2;  // the character of menu entry m is image m + 2
inline constexpr int kRankingCharacterImage = kFirstCharacterImage + 4;

// One step of the menu character: forward and back between 0 and 29, turning
// after passing 28 or 1 (no clamping). Its pattern is BounceCounter / 6.
inline void BounceMenuCharacter(GameState& s) {
  s.BounceCounter += s.BounceStep;
  if (s.BounceCounter > 28 || s.BounceCounter < 1) s.BounceStep = -s.BounceStep;
}

}  // namespace hk
