// Colour values (0x00BBGGRR, red in the low byte; a top byte of 0x02 draws
// the same red, green and blue) and their 16-bit RGB565 form.
#pragma once

#include <cstdint>

namespace hk {

using Colour = std::uint32_t;

inline constexpr Colour clBlack = 0x000000;
inline constexpr Colour clWhite = 0xFFFFFF;
inline constexpr Colour clRed = 0x0000FF;
inline constexpr Colour clLime = 0x00FF00;
inline constexpr Colour clBlue = 0xFF0000;
inline constexpr Colour clYellow = 0x00FFFF;
inline constexpr Colour clAqua = 0xFFFF00;
inline constexpr Colour clFuchsia = 0xFF00FF;
inline constexpr Colour clSilver = 0xC0C0C0;
inline constexpr Colour clGray = 0x808080;

constexpr std::uint8_t ColourRed(Colour c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t ColourGreen(Colour c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t ColourBlue(Colour c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// The nearest RGB565 pixel: each channel scaled to its bit count with
// rounding (255 -> 31 or 63, 128 -> 16 or 32).
constexpr std::uint16_t ToRgb565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const unsigned r5 = (r * 31u + 127u) / 255u;
  const unsigned g6 = (g * 63u + 127u) / 255u;
  const unsigned b5 = (b * 31u + 127u) / 255u;
  return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

constexpr std::uint16_t ToRgb565(Colour c) { return ToRgb565(ColourRed(c), ColourGreen(c), ColourBlue(c)); }

// A 16-bit pixel's red, green and blue widened back to 8 bits each.
struct Rgb888 {
  std::uint8_t r, g, b;
};
constexpr Rgb888 FromRgb565(std::uint16_t p) {
  const unsigned r5 = p >> 11, g6 = (p >> 5) & 0x3Fu, b5 = p & 0x1Fu;
  return {static_cast<std::uint8_t>((r5 << 3) | (r5 >> 2)), static_cast<std::uint8_t>((g6 << 2) | (g6 >> 4)),
          static_cast<std::uint8_t>((b5 << 3) | (b5 >> 2))};
}

}  // namespace hk
