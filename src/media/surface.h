// The 640x480 RGB565 back surface and the software drawing onto it:
// colour-keyed pattern copies (upright and turned), filled round rectangles
// and anti-aliased text masks. The real display and the benchmarks draw
// through this; it knows nothing of SDL.
#pragma once

#include <cstdint>
#include <vector>

#include "media/colour.h"

namespace hk {

inline constexpr int kSurfaceWidth = 640;
inline constexpr int kSurfaceHeight = 480;

// A picture cut into equal patterns, counted row by row from the top.
struct PatternImage {
  int width = 0;
  int height = 0;
  int patternWidth = 0;
  int patternHeight = 0;
  std::vector<std::uint16_t> pixels;  // RGB565, row-major, width * height
  bool transparent = false;
  std::uint16_t key = 0;  // the transparent colour as the surface stores it

  int PatternsPerRow() const { return patternWidth > 0 ? width / patternWidth : 0; }
  int PatternCount() const {
    return (patternWidth > 0 && patternHeight > 0) ? (width / patternWidth) * (height / patternHeight) : 0;
  }
};

// An 8-bit coverage mask (0 transparent .. 255 opaque), row-major. Column
// originX is the text's placed left edge (ink may reach left of it).
struct AlphaMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> alpha;
  int originX = 0;
};

class BackSurface {
 public:
  BackSurface();

  std::uint16_t* Pixels() { return pixels_.data(); }
  const std::uint16_t* Pixels() const { return pixels_.data(); }
  std::uint16_t At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kSurfaceWidth + x]; }

  void Fill(std::uint16_t value);
  void DrawPattern(const PatternImage& image, int x, int y, int pattern);
  void DrawPatternRotated(const PatternImage& image, int x, int y, int width, int height, int pattern,
                          double centreX, double centreY, int angle);
  // From (left, top) up to but not including (right, bottom); corners rounded
  // with a cornerWidth x cornerHeight ellipse; a 1-pixel black outline.
  void FillRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                     Colour colour);
  // Blends `colour` through the mask with its origin column at x and its top row at y.
  void BlendMask(const AlphaMask& mask, int x, int y, Colour colour);

 private:
  std::vector<std::uint16_t> pixels_;
};

}  // namespace hk
