// Getting the 640x480 RGB565 back surface onto a 32-bit screen in one pass:
// what changed since the last frame (FrameChanges), where the 4:3 picture
// sits in the output with black bars around it (LetterboxRect), and the
// conversion to the screen's pixel layout scaled in the same loop
// (PresentPass). Nothing here knows SDL; the SDL presenter feeds it the
// window surface.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "media/surface.h"

namespace hk {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// The largest 4:3 rectangle that fits an output of outW x outH, centred.
PixelRect LetterboxRect(int outW, int outH);

// Keeps a copy of the last presented frame and reports the rows and columns
// that differ in the next one, as bands of whole rows joined with the
// columns that changed in any of them.
class FrameChanges {
 public:
  FrameChanges();
  // The changed bands of `frame` (kSurfaceWidth x kSurfaceHeight) against
  // the last frame, which `frame` then replaces. Everything after Invalidate.
  const std::vector<PixelRect>& Update(const std::uint16_t* frame);
  void Invalidate() { valid_ = false; }
  const std::uint16_t* Last() const { return last_.data(); }

 private:
  std::vector<std::uint16_t> last_;
  std::vector<PixelRect> bands_;
  bool valid_ = false;
};

// Where red, green and blue sit in a 32-bit screen pixel (8 bits each, at
// byte positions), and the bits always set (an opaque alpha byte).
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
  std::uint32_t opaque = 0;
  bool operator==(const PixelLayout&) const = default;
};

// A 16-bit pixel in the layout: the two bytes of an RGB565 pixel map to
// disjoint bits, so two 256-entry tables OR'ed together do it.
class Rgb565Converter {
 public:
  explicit Rgb565Converter(PixelLayout layout = {});
  std::uint32_t operator()(std::uint16_t p) const { return high_[p >> 8] | low_[p & 0xFF]; }

 private:
  std::uint32_t high_[256];
  std::uint32_t low_[256];
};

// Converts and scales the back surface into a 32-bit output in one pass.
// The picture is scaled by coverage: every output pixel takes the source
// pixels under it in proportion to the area they cover. At whole factors no
// output pixel straddles two source pixels, so that is plain pixel
// repetition (nearest); at other factors a pixel on a source edge mixes the
// two neighbours, which keeps strokes evenly thick without blurring the
// rest. The column and row maps are computed once per output size.
class PresentPass {
 public:
  // Sets the output size and layout; the maps are rebuilt only on a change.
  void Configure(int outW, int outH, PixelLayout layout);
  const PixelRect& Picture() const { return picture_; }
  bool WholeFactor() const { return whole_ > 0; }

  // Converts the given rectangles of the back surface into `dst` (the
  // output's pixels, rows `pitchBytes` apart) and appends the output
  // rectangles written to `written`.
  void Render(const std::uint16_t* src, std::uint32_t* dst, int pitchBytes, std::span<const PixelRect> sourceRects,
              std::vector<PixelRect>& written);
  // The whole picture and the black bars around it.
  void RenderAll(const std::uint16_t* src, std::uint32_t* dst, int pitchBytes, std::vector<PixelRect>& written);

 private:
  void RenderRect(const std::uint16_t* src, std::uint32_t* dst, int pitchBytes, const PixelRect& out);
  void Row(const std::uint16_t* srcRow, std::uint32_t* out, int x0, int x1);
  void ConvertRow(const std::uint16_t* src, std::uint32_t* out, int n) const;

  int outW_ = 0, outH_ = 0;
  PixelLayout layout_;
  PixelRect picture_;
  int whole_ = 0;  // the whole scale factor, 0 when it is not whole
  // For each picture column / row: the source column / row and the share
  // (0..256) that the next one covers.
  std::vector<std::uint16_t> srcX_, srcY_;
  std::vector<std::uint16_t> wX_, wY_;
  std::vector<std::uint32_t> rows_[2];     // scaled source rows being mixed
  std::vector<std::uint32_t> converted_;  // one source row in the output layout
  std::vector<std::uint32_t> left_, right_;  // each picture column's two source pixels
};

}  // namespace hk
