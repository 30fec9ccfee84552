#include "media/present_pass.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hk {
namespace {

constexpr int kRowBytes = kSurfaceWidth * static_cast<int>(sizeof(std::uint16_t));
// What one more rectangle costs, in source pixels sent again: a changed row
// joins the band above it while the band, widened and lengthened to take it
// in, holds no more than this many pixels outside the changed spans of its
// rows. A few unchanged rows, or a band a little wider than needed, cost
// less to send again than another rectangle does; a turning picture, whose
// rows shift sideways, becomes a staircase of bands that follows its
// outline instead of one box around it.
constexpr long kRectCost = 2048;
// A whole factor is taken when its picture is at least this share (in
// thousandths) of the largest 4:3 picture: sharp pixels for slightly wider bars.
constexpr int kWholeSnap = 970;

// Mixes two 32-bit pixels byte by byte, `w` (0..256) parts of b.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

#if defined(__SSE2__)
// Mix for four pixels at once: each byte widened to 16 bits, where
// a * (256 - w) + b * w + 128 stays below 65536, so the result is Mix's to the bit.
// wLo and wHi hold the weights of pixels 0, 1 and 2, 3, one per channel.
inline __m128i Mix4(__m128i a, __m128i b, __m128i wLo, __m128i wHi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k256 = _mm_set1_epi16(256), k128 = _mm_set1_epi16(128);
  auto half = [&](__m128i x, __m128i y, __m128i w) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(k256, w)), _mm_mullo_epi16(y, w)), k128);
    return _mm_srli_epi16(sum, 8);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wLo);
  const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), wHi);
  return _mm_packus_epi16(lo, hi);
}
#endif

// out = a mixed with b, `w` (0..256) parts of b in 256, pixel by pixel.
void MixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n, std::uint32_t w) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i w16 = _mm_set1_epi16(static_cast<short>(w));
  for (; i + 4 <= n; i += 4) {
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Mix4(pa, pb, w16, w16));
  }
#endif
  for (; i < n; ++i) out[i] = Mix(a[i], b[i], w);
}

// out[i] = a[i] mixed with b[i] by the column weight w[i] (0..256).
void MixColumns(const std::uint32_t* a, const std::uint32_t* b, const std::uint16_t* w, std::uint32_t* out, int n) {
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    // Four weights, each spread over the four channels of its pixel.
    const __m128i w4 = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + i)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + i)));
    const __m128i wLo = _mm_unpacklo_epi32(w4, w4), wHi = _mm_unpackhi_epi32(w4, w4);
    const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Mix4(pa, pb, wLo, wHi));
  }
#endif
  for (; i < n; ++i) out[i] = Mix(a[i], b[i], w[i]);
}

// First and last differing pixel of two rows, compared 4 pixels at a time.
void DiffSpan(const std::uint16_t* a, const std::uint16_t* b, int& first, int& last) {
  constexpr int kWords = kSurfaceWidth / 4;
  auto word = [](const std::uint16_t* p, int i) {
    std::uint64_t w;
    std::memcpy(&w, p + 4 * i, sizeof w);
    return w;
  };
  int i = 0;
  while (i < kWords && word(a, i) == word(b, i)) ++i;
  int j = kWords - 1;
  while (j > i && word(a, j) == word(b, j)) --j;
  first = 4 * i;
  last = 4 * j + 3;
  while (first < last && a[first] == b[first]) ++first;
  while (last > first && a[last] == b[last]) --last;
}

// Builds a column or row map from `src` source pixels to `out` picture pixels.
void BuildMap(int src, int out, std::vector<std::uint16_t>& index, std::vector<std::uint16_t>& weight) {
  index.assign(static_cast<std::size_t>(out), 0);
  weight.assign(static_cast<std::size_t>(out), 0);
  for (int x = 0; x < out; ++x) {
    if (out < src) {
      // Smaller than the surface: the source pixel under each centre.
      index[x] = static_cast<std::uint16_t>(std::min<long>(src - 1, (2L * x + 1) * src / (2L * out)));
      continue;
    }
    // Output pixel x covers [x, x + 1) * src / out of the source; in units
    // of 1/out that is [x * src, (x + 1) * src).
    const long begin = static_cast<long>(x) * src, end = begin + src;
    const long i = begin / out;
    const long edge = (i + 1) * out;
    index[x] = static_cast<std::uint16_t>(i);
    if (end > edge && i + 1 < src) weight[x] = static_cast<std::uint16_t>(((end - edge) * 256 + src / 2) / src);
  }
}

}  // namespace

PixelRect LetterboxRect(int outW, int outH) {
  if (outW <= 0 || outH <= 0) return {};
  PixelRect r;
  if (static_cast<long>(outW) * 3 >= static_cast<long>(outH) * 4) {
    r.h = outH;
    r.w = static_cast<int>(static_cast<long>(outH) * 4 / 3);
  } else {
    r.w = outW;
    r.h = static_cast<int>(static_cast<long>(outW) * 3 / 4);
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

FrameChanges::FrameChanges() : last_(static_cast<std::size_t>(kSurfaceWidth) * kSurfaceHeight, 0) {}

const std::vector<PixelRect>& FrameChanges::Update(const std::uint16_t* frame) {
  bands_.clear();
  if (!valid_) {
    if (frame != last_.data()) std::memcpy(last_.data(), frame, last_.size() * sizeof(std::uint16_t));
    valid_ = true;
    bands_.push_back({0, 0, kSurfaceWidth, kSurfaceHeight});
    return bands_;
  }
  int top = -1, lastRow = -1, left = 0, right = 0;
  long spans = 0;  // the changed pixels' spans in the band's rows
  auto flush = [&] {
    if (top >= 0) bands_.push_back({left, top, right - left, lastRow + 1 - top});
  };
  for (int y = 0; y < kSurfaceHeight; ++y) {
    const std::uint16_t* now = frame + static_cast<std::size_t>(y) * kSurfaceWidth;
    std::uint16_t* before = last_.data() + static_cast<std::size_t>(y) * kSurfaceWidth;
    if (std::memcmp(now, before, kRowBytes) == 0) continue;
    int first = 0, last = 0;
    DiffSpan(now, before, first, last);
    std::memcpy(before + first, now + first, static_cast<std::size_t>(last + 1 - first) * sizeof(std::uint16_t));
    const int joinedLeft = std::min(left, first), joinedRight = std::max(right, last + 1);
    const long span = last + 1 - first;
    const long joined = long(joinedRight - joinedLeft) * (y + 1 - top);
    if (top >= 0 && joined - (spans + span) <= kRectCost) {
      left = joinedLeft;
      right = joinedRight;
      spans += span;
    } else {
      flush();
      top = y;
      left = first;
      right = last + 1;
      spans = span;
    }
    lastRow = y;
  }
  flush();
  return bands_;
}

Rgb565Converter::Rgb565Converter(PixelLayout layout) {
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    // High byte RRRRRGGG: red, the top three green bits (and the two that
    // widening repeats at the bottom). Low byte GGGBBBBB: the other three
    // green bits and blue.
    const std::uint32_t r5 = byte >> 3, gTop = byte & 7u;
    const std::uint32_t r8 = (r5 << 3) | (r5 >> 2);
    const std::uint32_t gHigh = (gTop << 5) | (gTop >> 1);
    high_[byte] = (r8 << layout.redShift) | (gHigh << layout.greenShift) | layout.opaque;
    const std::uint32_t gLow = (byte >> 5) << 2, b5 = byte & 31u;
    const std::uint32_t b8 = (b5 << 3) | (b5 >> 2);
    low_[byte] = (gLow << layout.greenShift) | (b8 << layout.blueShift);
  }
}

void PresentPass::Configure(int outW, int outH, PixelLayout layout) {
  if (outW == outW_ && outH == outH_ && layout == layout_ && !srcX_.empty()) return;
  outW_ = outW;
  outH_ = outH;
  layout_ = layout;
  picture_ = LetterboxRect(outW, outH);
  whole_ = 0;
  const int k = std::min(outW / kSurfaceWidth, outH / kSurfaceHeight);
  if (k >= 1 && static_cast<long>(k) * kSurfaceWidth * 1000 >= static_cast<long>(picture_.w) * kWholeSnap) {
    whole_ = k;
    picture_ = {(outW - k * kSurfaceWidth) / 2, (outH - k * kSurfaceHeight) / 2, k * kSurfaceWidth,
                k * kSurfaceHeight};
  }
  BuildMap(kSurfaceWidth, picture_.w, srcX_, wX_);
  BuildMap(kSurfaceHeight, picture_.h, srcY_, wY_);
  for (auto& row : rows_) row.assign(static_cast<std::size_t>(picture_.w), 0);
  left_.assign(static_cast<std::size_t>(picture_.w), 0);
  right_.assign(static_cast<std::size_t>(picture_.w), 0);
  converted_.assign(kSurfaceWidth + 1, 0);  // one past the last column, read with weight 0
}

namespace {

// The same bits as Rgb565Converter, computed instead of looked up so that
// the compiler can do several pixels at once: each channel widened to
// 8 bits by repeating its top bits, then put where the layout wants it.
// With the shifts known at compile time (the usual X layout) the compiler
// folds the widening and placing into a few masks and shifts.
template <typename Shifts>
void ConvertPixels(const std::uint16_t* src, std::uint32_t* out, int n, Shifts shifts, std::uint32_t opaque) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t p = src[i];
    const std::uint32_t r5 = p >> 11, g6 = (p >> 5) & 63u, b5 = p & 31u;
    out[i] = (((r5 << 3) | (r5 >> 2)) << shifts.red()) | (((g6 << 2) | (g6 >> 4)) << shifts.green()) |
             (((b5 << 3) | (b5 >> 2)) << shifts.blue()) | opaque;
  }
}

struct XrgbShifts {
  static constexpr int red() { return 16; }
  static constexpr int green() { return 8; }
  static constexpr int blue() { return 0; }
};

struct AnyShifts {
  int r, g, b;
  int red() const { return r; }
  int green() const { return g; }
  int blue() const { return b; }
};

}  // namespace

void PresentPass::ConvertRow(const std::uint16_t* src, std::uint32_t* out, int n) const {
  if (layout_.redShift == 16 && layout_.greenShift == 8 && layout_.blueShift == 0) {
    ConvertPixels(src, out, n, XrgbShifts{}, layout_.opaque);
  } else {
    ConvertPixels(src, out, n, AnyShifts{layout_.redShift, layout_.greenShift, layout_.blueShift}, layout_.opaque);
  }
}

void PresentPass::Row(const std::uint16_t* srcRow, std::uint32_t* out, int x0, int x1) {
  if (whole_ == 1) {
    ConvertRow(srcRow + x0, out + x0, x1 - x0);
    return;
  }
  if (whole_ > 1) {
    const int k = whole_;
    const int s0 = x0 / k, s1 = (x1 - 1) / k + 1;
    std::uint32_t* c = converted_.data();
    ConvertRow(srcRow + s0, c + s0, s1 - s0);
    int x = x0;
    for (int sx = s0; x < x1; ++sx) {
      const std::uint32_t p = c[sx];
      const int end = std::min(x1, (sx + 1) * k);
      for (; x < end; ++x) out[x] = p;
    }
    return;
  }
  // Each source pixel converted once; each column's two source pixels
  // gathered side by side, then mixed by the column weights.
  const int s0 = srcX_[x0];
  const int s1 = std::min(kSurfaceWidth, srcX_[x1 - 1] + 2);
  std::uint32_t* c = converted_.data();
  ConvertRow(srcRow + s0, c + s0, s1 - s0);
  const std::uint16_t* index = srcX_.data();
  std::uint32_t* left = left_.data();
  std::uint32_t* right = right_.data();
  for (int x = x0; x < x1; ++x) {
    // A column of the last source pixel has no right neighbour and weight 0.
    const std::uint32_t* pair = c + index[x];
    left[x] = pair[0];
    right[x] = pair[1];
  }
  MixColumns(left + x0, right + x0, wX_.data() + x0, out + x0, x1 - x0);
}

void PresentPass::RenderRect(const std::uint16_t* src, std::uint32_t* dst, int pitchBytes, const PixelRect& r) {
  auto outRow = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(dst) +
                                            static_cast<std::ptrdiff_t>(picture_.y + y) * pitchBytes) +
           picture_.x;
  };
  const int x0 = r.x, x1 = r.x + r.w;
  const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);
  if (whole_) {
    // Whole factors: each source row once, its repeats copied.
    const std::uint32_t* previous = nullptr;
    int previousSource = -1;
    for (int y = r.y; y < r.y + r.h; ++y) {
      std::uint32_t* out = outRow(y);
      const int sy = srcY_[y];
      if (previous && previousSource == sy) {
        std::memcpy(out + x0, previous + x0, bytes);
      } else {
        Row(src + static_cast<std::size_t>(sy) * kSurfaceWidth, out, x0, x1);
      }
      previous = out;
      previousSource = sy;
    }
    return;
  }
  // Other factors: the scaled source rows are kept in two buffers; an output
  // row is a copy of one or a mix of both.
  int held[2] = {-1, -1};
  auto scaled = [&](int sy) -> const std::uint32_t* {
    for (int i = 0; i < 2; ++i) {
      if (held[i] == sy) return rows_[i].data();
    }
    // Replace the buffer holding the row further above.
    const int slot = held[0] < held[1] ? 0 : 1;
    Row(src + static_cast<std::size_t>(sy) * kSurfaceWidth, rows_[slot].data(), x0, x1);
    held[slot] = sy;
    return rows_[slot].data();
  };
  for (int y = r.y; y < r.y + r.h; ++y) {
    std::uint32_t* out = outRow(y);
    const int sy = srcY_[y];
    const std::uint32_t wy = wY_[y];
    const std::uint32_t* upper = scaled(sy);
    if (wy == 0) {
      std::memcpy(out + x0, upper + x0, bytes);
      continue;
    }
    const std::uint32_t* lower = scaled(sy + 1);
    upper = scaled(sy);  // still held: the two rows sit in different buffers
    MixRows(upper + x0, lower + x0, out + x0, x1 - x0, wy);
  }
}

void PresentPass::Render(const std::uint16_t* src, std::uint32_t* dst, int pitchBytes,
                         std::span<const PixelRect> sourceRects, std::vector<PixelRect>& written) {
  const int pw = picture_.w, ph = picture_.h;
  if (pw <= 0 || ph <= 0) return;
  for (const PixelRect& s : sourceRects) {
    // The picture pixels that any of the rectangle's source pixels reach; a
    // mixed edge pixel reaches one further.
    const int margin = whole_ ? 0 : 1;
    const int x0 = std::max(0, static_cast<int>(static_cast<long>(s.x) * pw / kSurfaceWidth) - margin);
    const int x1 = std::min(pw, static_cast<int>((static_cast<long>(s.x + s.w) * pw + kSurfaceWidth - 1) /
                                                 kSurfaceWidth) + margin);
    const int y0 = std::max(0, static_cast<int>(static_cast<long>(s.y) * ph / kSurfaceHeight) - margin);
    const int y1 = std::min(ph, static_cast<int>((static_cast<long>(s.y + s.h) * ph + kSurfaceHeight - 1) /
                                                 kSurfaceHeight) + margin);
    if (x0 >= x1 || y0 >= y1) continue;
    const PixelRect r{x0, y0, x1 - x0, y1 - y0};
    RenderRect(src, dst, pitchBytes, r);
    written.push_back({picture_.x + r.x, picture_.y + r.y, r.w, r.h});
  }
}

void PresentPass::RenderAll(const std::uint16_t* src, std::uint32_t* dst, int pitchBytes,
                            std::vector<PixelRect>& written) {
  const std::uint32_t black = layout_.opaque;
  for (int y = 0; y < outH_; ++y) {
    std::uint32_t* row =
        reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(dst) + static_cast<std::ptrdiff_t>(y) * pitchBytes);
    if (y < picture_.y || y >= picture_.y + picture_.h) {
      std::fill(row, row + outW_, black);
    } else {
      std::fill(row, row + picture_.x, black);
      std::fill(row + picture_.x + picture_.w, row + outW_, black);
    }
  }
  if (picture_.w > 0 && picture_.h > 0) RenderRect(src, dst, pitchBytes, {0, 0, picture_.w, picture_.h});
  written.push_back({0, 0, outW_, outH_});
}

}  // namespace hk
