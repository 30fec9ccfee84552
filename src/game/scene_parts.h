// Pieces shared by the scene steps: the picture numbers and the menu
// character's bounce of the title and the ranking board.
#pragma once

#include <cstddef>
#include <string_view>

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

// Texts from the records file (dates) are drawn with at most this many bytes:
// a real one is 14, and a hand-made line of a megabyte would take the
// board seconds per frame.
inline constexpr std::size_t kMaxDrawnTextBytes = 256;

// `cp932` cut to at most `maxBytes` bytes without splitting a double-byte
// character, for drawing only.
inline std::string_view CutForDrawing(std::string_view cp932, std::size_t maxBytes = kMaxDrawnTextBytes) {
  if (cp932.size() <= maxBytes) return cp932;
  std::size_t end = 0;
  while (end < cp932.size()) {
    const auto b = static_cast<unsigned char>(cp932[end]);
    const std::size_t length = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    if (end + length > maxBytes) break;
    end += length;
  }
  return cp932.substr(0, end);
}

}  // namespace hk
