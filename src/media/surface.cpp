#include "media/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/services.h"

namespace hk {
namespace {

// Narrows [lo, hi) to the steps t with 0 <= p0 + t * step < limit.
void InsideRun(std::int64_t p0, std::int64_t step, std::int64_t limit, std::int64_t& lo, std::int64_t& hi) {
  if (step == 0) {
    if (p0 < 0 || p0 >= limit) hi = lo;
    return;
  }
  if (step < 0) {
    // Walking backwards: mirror to a forward walk from the far end.
    p0 = limit - 1 - p0;
    step = -step;
  }
  if (p0 > limit - 1) {
    hi = lo;
    return;
  }
  const std::int64_t first = p0 >= 0 ? 0 : (-p0 + step - 1) / step;
  const std::int64_t last = (limit - 1 - p0) / step;
  lo = std::max(lo, first);
  hi = std::min(hi, last + 1);
  if (hi < lo) hi = lo;
}

}  // namespace

BackSurface::BackSurface() : pixels_(static_cast<std::size_t>(kSurfaceWidth) * kSurfaceHeight, 0) {}

void BackSurface::Fill(std::uint16_t value) {
  if ((value & 0xFF) == (value >> 8)) {
    std::memset(pixels_.data(), value & 0xFF, pixels_.size() * sizeof(std::uint16_t));  // black, white
  } else {
    std::fill(pixels_.begin(), pixels_.end(), value);
  }
}

void BackSurface::DrawPattern(const PatternImage& image, int x, int y, int pattern) {
  if (pattern < 0 || pattern >= image.PatternCount()) return;
  const int perRow = image.PatternsPerRow();
  const int srcX0 = image.patternWidth * (pattern % perRow);
  const int srcY0 = image.patternHeight * (pattern / perRow);
  // Cut the destination to the surface and the source by the same amounts.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + image.patternWidth, kSurfaceWidth);
  const int bottom = std::min(y + image.patternHeight, kSurfaceHeight);
  if (left >= right || top >= bottom) return;
  for (int dy = top; dy < bottom; ++dy) {
    const std::uint16_t* src =
        &image.pixels[static_cast<std::size_t>(srcY0 + dy - y) * image.width + srcX0 + (left - x)];
    std::uint16_t* dst = &pixels_[static_cast<std::size_t>(dy) * kSurfaceWidth + left];
    const int n = right - left;
    if (!image.transparent) {
      std::copy(src, src + n, dst);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      if (src[i] != image.key) dst[i] = src[i];
    }
  }
}

void BackSurface::DrawPatternRotated(const PatternImage& image, int x, int y, int width, int height,
                                     int pattern, double centreX, double centreY, int angle) {
  if (width == 0 || height == 0) return;
  if (pattern < 0 || pattern >= image.PatternCount()) return;
  const int perRow = image.PatternsPerRow();
  const int srcX0 = image.patternWidth * (pattern % perRow);
  const int srcY0 = image.patternHeight * (pattern / perRow);
  const double cosA = TurnCos(angle), sinA = TurnSin(angle);
  const double ox = centreX * width, oy = centreY * height;

  // A point (u, v) of the scaled picture lands at
  //   x + (u - ox) cos - (v - oy) sin,  y + (u - ox) sin + (v - oy) cos.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  const double cu[4] = {0.0, double(width), 0.0, double(width)};
  const double cv[4] = {0.0, 0.0, double(height), double(height)};
  for (int i = 0; i < 4; ++i) {
    const double px = x + (cu[i] - ox) * cosA - (cv[i] - oy) * sinA;
    const double py = y + (cu[i] - ox) * sinA + (cv[i] - oy) * cosA;
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
  const int x1 = std::min(kSurfaceWidth, static_cast<int>(std::ceil(maxX)));
  const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
  const int y1 = std::min(kSurfaceHeight, static_cast<int>(std::ceil(maxY)));
  if (x0 >= x1 || y0 >= y1) return;

  // Back-map each destination pixel centre into the pattern. Along a row the
  // pattern position moves by a constant step, kept in 16.16 fixed point.
  const double sx = double(image.patternWidth) / width;
  const double sy = double(image.patternHeight) / height;
  constexpr double kOne = 65536.0;
  const std::int64_t stepU = std::llround(cosA * sx * kOne);
  const std::int64_t stepV = std::llround(-sinA * sy * kOne);
  const std::int64_t limitU = std::int64_t{image.patternWidth} << 16;
  const std::int64_t limitV = std::int64_t{image.patternHeight} << 16;
  const std::uint16_t* base = &image.pixels[static_cast<std::size_t>(srcY0) * image.width + srcX0];
  const std::uint16_t key = image.key;
  const bool transparent = image.transparent;
  for (int dy = y0; dy < y1; ++dy) {
    const double ry = dy + 0.5 - y;
    const double rx = x0 + 0.5 - x;
    const double u = rx * cosA + ry * sinA + ox;  // in the scaled picture
    const double v = -rx * sinA + ry * cosA + oy;
    const std::int64_t pu = static_cast<std::int64_t>(std::floor(u * sx * kOne));
    const std::int64_t pv = static_cast<std::int64_t>(std::floor(v * sy * kOne));
    // The run of the row whose pattern positions fall inside the pattern,
    // from the two linear conditions, so the loop below checks nothing.
    std::int64_t lo = 0, hi = x1 - x0;
    InsideRun(pu, stepU, limitU, lo, hi);
    InsideRun(pv, stepV, limitV, lo, hi);
    std::uint16_t* dst = &pixels_[static_cast<std::size_t>(dy) * kSurfaceWidth + x0];
    std::int64_t qu = pu + lo * stepU, qv = pv + lo * stepV;
    for (std::int64_t t = lo; t < hi; ++t, qu += stepU, qv += stepV) {
      const std::uint16_t p = base[static_cast<std::size_t>(qv >> 16) * image.width + static_cast<std::size_t>(qu >> 16)];
      if (transparent && p == key) continue;
      dst[t] = p;
    }
  }
}

void BackSurface::FillRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                                Colour colour) {
  if (right <= left || bottom <= top) return;
  const double rx = std::min(std::max(cornerWidth, 0), right - left) / 2.0;
  const double ry = std::min(std::max(cornerHeight, 0), bottom - top) / 2.0;
  // The shape's span [x0, x1) on each row: a pixel is inside when its centre
  // lies inside the rounded outline.
  auto span = [&](int py, int& x0, int& x1) {
    x0 = left;
    x1 = right;
    if (py < top || py >= bottom) {
      x1 = x0;
      return;
    }
    if (rx <= 0 || ry <= 0) return;
    const double cy = py + 0.5;
    double ey = 0;
    if (cy < top + ry) ey = top + ry - cy;
    else if (cy > bottom - ry) ey = cy - (bottom - ry);
    if (ey == 0) return;
    const double t = 1.0 - (ey * ey) / (ry * ry);
    if (t < 0) {
      x1 = x0;
      return;
    }
    // Centres with |cx - edge centre| <= dx are inside.
    const double dx = rx * std::sqrt(t);
    x0 = static_cast<int>(std::ceil(left + rx - dx - 0.5));
    x1 = static_cast<int>(std::floor(right - rx + dx - 0.5)) + 1;
    x0 = std::max(x0, left);
    x1 = std::min(x1, right);
    if (x1 < x0) x1 = x0;
  };
  const std::uint16_t fill = ToRgb565(colour);
  const int y0 = std::max(top, 0), y1 = std::min(bottom, kSurfaceHeight);
  int prev0, prev1, cur0, cur1, next0, next1;
  span(y0 - 1, prev0, prev1);
  span(y0, cur0, cur1);
  for (int py = y0; py < y1; ++py) {
    span(py + 1, next0, next1);
    std::uint16_t* row = &pixels_[static_cast<std::size_t>(py) * kSurfaceWidth];
    const int a = std::max(cur0, 0), b = std::min(cur1, kSurfaceWidth);
    for (int px = a; px < b; ++px) {
      // The outline: a pixel with a 4-neighbour outside the shape.
      const bool edge = px == cur0 || px == cur1 - 1 || px < prev0 || px >= prev1 || px < next0 || px >= next1;
      row[px] = edge ? 0 : fill;
    }
    prev0 = cur0;
    prev1 = cur1;
    cur0 = next0;
    cur1 = next1;
  }
}

void BackSurface::BlendMask(const AlphaMask& mask, int x, int y, Colour colour) {
  x -= mask.originX;
  const int x0 = std::max(x, 0), x1 = std::min(x + mask.width, kSurfaceWidth);
  const int y0 = std::max(y, 0), y1 = std::min(y + mask.height, kSurfaceHeight);
  if (x0 >= x1 || y0 >= y1) return;
  // Blends in 16 bits with the three channels spread over one 32-bit word
  // (green in the high half) and the coverage cut to 5 bits.
  const std::uint16_t solid = ToRgb565(colour);
  const std::uint32_t fg = (solid | (std::uint32_t{solid} << 16)) & 0x07E0F81Fu;
  for (int py = y0; py < y1; ++py) {
    const std::uint8_t* a = &mask.alpha[static_cast<std::size_t>(py - y) * mask.width + (x0 - x)];
    std::uint16_t* dst = &pixels_[static_cast<std::size_t>(py) * kSurfaceWidth + x0];
    for (int px = x0; px < x1; ++px, ++a, ++dst) {
      const std::uint32_t al = (*a + 4u) >> 3;  // 0..32
      if (al == 0) {
        // Much of a text's box is empty: in an empty stretch the next eight
        // coverages are passed over at once while all are below 4 (which
        // rounds to nothing).
        std::uint64_t eight;
        while (px + 9 <= x1 && (std::memcpy(&eight, a + 1, sizeof eight), (eight & 0xFCFCFCFCFCFCFCFCull) == 0)) {
          px += 8;
          a += 8;
          dst += 8;
        }
        continue;
      }
      if (al >= 32) {
        *dst = solid;
        continue;
      }
      const std::uint32_t bg = (*dst | (std::uint32_t{*dst} << 16)) & 0x07E0F81Fu;
      const std::uint32_t mixed = ((((fg - bg) * al) >> 5) + bg) & 0x07E0F81Fu;
      *dst = static_cast<std::uint16_t>(mixed | (mixed >> 16));
    }
  }
}

}  // namespace hk
