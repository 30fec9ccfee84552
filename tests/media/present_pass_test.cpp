#include "media/present_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "media/colour.h"

namespace hk {
namespace {

void PrintTo(const PixelRect& r, std::ostream* os) { *os << "{" << r.x << "," << r.y << " " << r.w << "x" << r.h << "}"; }

// A frame with every kind of edge: noise, hard colour steps and flat areas.
std::vector<std::uint16_t> TestFrame(std::uint32_t seed) {
  std::vector<std::uint16_t> f(static_cast<std::size_t>(kSurfaceWidth) * kSurfaceHeight);
  for (int y = 0; y < kSurfaceHeight; ++y) {
    for (int x = 0; x < kSurfaceWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      std::uint16_t p = static_cast<std::uint16_t>(seed >> 16);
      if (y > 240) p = ((x / 7 + y / 5) % 2) ? 0xFFFF : 0x001F;
      if (y > 400) p = 0x07E0;
      f[static_cast<std::size_t>(y) * kSurfaceWidth + x] = p;
    }
  }
  return f;
}

struct Output {
  int w, h;
  std::vector<std::uint32_t> pixels;
  Output(int width, int height) : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, 0xDEADBEEF) {}
  std::uint32_t* data() { return pixels.data(); }
  int pitch() const { return w * 4; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

// The reference: each output pixel is the average of the source pixels
// under it weighted by the area they cover, computed in floating point from
// the picture rectangle alone.
std::uint32_t ReferencePixel(const std::vector<std::uint16_t>& src, const PixelRect& pic, int ox, int oy) {
  const double sx0 = double(ox - pic.x) * kSurfaceWidth / pic.w, sx1 = double(ox + 1 - pic.x) * kSurfaceWidth / pic.w;
  const double sy0 = double(oy - pic.y) * kSurfaceHeight / pic.h, sy1 = double(oy + 1 - pic.y) * kSurfaceHeight / pic.h;
  double sum[3] = {0, 0, 0}, area = 0;
  for (int sy = int(std::floor(sy0)); sy < sy1 && sy < kSurfaceHeight; ++sy) {
    const double hy = std::min(sy1, sy + 1.0) - std::max(sy0, double(sy));
    for (int sx = int(std::floor(sx0)); sx < sx1 && sx < kSurfaceWidth; ++sx) {
      const double wx = std::min(sx1, sx + 1.0) - std::max(sx0, double(sx));
      const Rgb888 c = FromRgb565(src[static_cast<std::size_t>(sy) * kSurfaceWidth + sx]);
      sum[0] += c.r * wx * hy;
      sum[1] += c.g * wx * hy;
      sum[2] += c.b * wx * hy;
      area += wx * hy;
    }
  }
  auto ch = [&](int i) { return static_cast<std::uint32_t>(std::lround(sum[i] / area)); };
  return (ch(0) << 16) | (ch(1) << 8) | ch(2);
}

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
  return d;
}

struct ScaleCase {
  int w, h;
  PixelRect picture;
  int tolerance;  // per channel: 0 where the factor is whole
};

TEST(PresentPass, MatchesTheReferenceConversionAndBlackBars) {
  const ScaleCase cases[] = {
      {640, 480, {0, 0, 640, 480}, 0},       // the window
      {1280, 960, {0, 0, 1280, 960}, 0},     // twice, sharp
      {1920, 1080, {240, 0, 1440, 1080}, 2}, // 2.25: mixed edges, bars left and right
      {1024, 768, {0, 0, 1024, 768}, 2},     // 1.6
      {1000, 900, {0, 75, 1000, 750}, 2},    // bars above and below
      {1300, 975, {10, 7, 1280, 960}, 0},    // near a whole factor: sharp, with thin bars
  };
  const auto src = TestFrame(7);
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    PresentPass pass;
    pass.Configure(c.w, c.h, PixelLayout{16, 8, 0, 0xFF000000u});
    ASSERT_EQ(pass.Picture(), c.picture);
    Output out(c.w, c.h);
    std::vector<PixelRect> written;
    pass.RenderAll(src.data(), out.data(), out.pitch(), written);
    ASSERT_EQ(written, (std::vector<PixelRect>{PixelRect{0, 0, c.w, c.h}}));
    int worst = 0, bad = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const std::uint32_t got = out.at(x, y);
        const PixelRect& p = c.picture;
        if (x < p.x || x >= p.x + p.w || y < p.y || y >= p.y + p.h) {
          if (got != 0xFF000000u && bad++ < 3) ADD_FAILURE() << "bar pixel " << x << "," << y << " is " << std::hex << got;
          continue;
        }
        ASSERT_EQ(got >> 24, 0xFFu) << x << "," << y;
        worst = std::max(worst, ChannelDistance(got & 0xFFFFFF, ReferencePixel(src, p, x, y)));
      }
    }
    EXPECT_LE(worst, c.tolerance);
  }
}

TEST(PresentPass, WritesChannelsWhereTheLayoutSaysAndNoAlphaWhenThereIsNone) {
  PresentPass pass;
  pass.Configure(640, 480, PixelLayout{0, 8, 16, 0});  // red in the low byte
  std::vector<std::uint16_t> src(static_cast<std::size_t>(kSurfaceWidth) * kSurfaceHeight, ToRgb565(clRed));
  src[1] = ToRgb565(clBlue);
  src[2] = ToRgb565(0x00408020u);  // red 0x20, green 0x80, blue 0x40
  Output out(640, 480);
  std::vector<PixelRect> written;
  pass.RenderAll(src.data(), out.data(), out.pitch(), written);
  EXPECT_EQ(out.at(0, 0), 0x0000FFu);
  EXPECT_EQ(out.at(1, 0), 0xFF0000u);
  const Rgb888 c = FromRgb565(src[2]);
  EXPECT_EQ(out.at(2, 0), std::uint32_t{c.r} | (std::uint32_t{c.g} << 8) | (std::uint32_t{c.b} << 16));
}

TEST(FrameChanges, ReportsNothingForTheSameFrameAndBandsAroundChanges) {
  FrameChanges changes;
  auto frame = TestFrame(1);
  EXPECT_EQ(changes.Update(frame.data()), (std::vector<PixelRect>{PixelRect{0, 0, 640, 480}}));  // the first is all new
  EXPECT_TRUE(changes.Update(frame.data()).empty());

  frame[10 * kSurfaceWidth + 5] ^= 1;
  frame[14 * kSurfaceWidth + 300] ^= 1;   // a few rows further: the same band
  frame[200 * kSurfaceWidth + 639] ^= 1;  // far below: a band of its own
  EXPECT_EQ(changes.Update(frame.data()),
            (std::vector<PixelRect>{PixelRect{5, 10, 296, 5}, PixelRect{639, 200, 1, 1}}));
  EXPECT_TRUE(changes.Update(frame.data()).empty());
  changes.Invalidate();
  EXPECT_EQ(changes.Update(frame.data()).size(), 1u);
}

// Sending only the changed bands leaves the screen exactly as converting the
// whole new frame would, at whole and at mixed factors.
TEST(PresentPass, ChangedBandsGiveTheSameScreenAsAWholeFrame) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 960}, std::pair{1024, 768}, std::pair{1111, 777}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    PresentPass pass;
    pass.Configure(w, h, PixelLayout{});
    FrameChanges changes;
    auto frame = TestFrame(3);
    Output screen(w, h);
    std::vector<PixelRect> written;
    changes.Update(frame.data());
    pass.RenderAll(frame.data(), screen.data(), screen.pitch(), written);

    // A sprite moves, a text appears, one pixel at a corner changes.
    for (int y = 100; y < 140; ++y)
      for (int x = 200; x < 260; ++x) frame[static_cast<std::size_t>(y) * kSurfaceWidth + x] = 0xF800;
    for (int x = 0; x < 640; x += 3) frame[static_cast<std::size_t>(300) * kSurfaceWidth + x] = 0x0000;
    frame[static_cast<std::size_t>(479) * kSurfaceWidth + 639] = 0x1234;
    const auto& bands = changes.Update(frame.data());
    ASSERT_FALSE(bands.empty());
    written.clear();
    pass.Render(frame.data(), screen.data(), screen.pitch(), bands, written);
    long sent = 0;
    for (const PixelRect& r : written) sent += long(r.w) * r.h;
    EXPECT_LT(sent, long(w) * h / 4);  // only a small part of the screen is sent

    Output whole(w, h);
    written.clear();
    pass.RenderAll(frame.data(), whole.data(), whole.pitch(), written);
    EXPECT_TRUE(screen.pixels == whole.pixels);
  }
}

}  // namespace
}  // namespace hk
