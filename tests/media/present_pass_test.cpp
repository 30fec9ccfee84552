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

// The pass written plainly, one output pixel at a time: the table
// conversion, the column and row maps with their shares of 256 for the next
// source pixel, and the byte-wise mix rounded to nearest. The pass computes
// several pixels at once; its output must be this to the bit.
struct PlainMap {
  std::vector<int> index, weight;
  PlainMap(int src, int out) : index(out), weight(out) {
    for (int x = 0; x < out; ++x) {
      if (out < src) {
        index[x] = std::min<long>(src - 1, (2L * x + 1) * src / (2L * out));
        continue;
      }
      const long begin = long(x) * src, end = begin + src, i = begin / out, edge = (i + 1) * out;
      index[x] = int(i);
      if (end > edge && i + 1 < src) weight[x] = int(((end - edge) * 256 + src / 2) / src);
    }
  }
};

std::uint32_t PlainMix(std::uint32_t a, std::uint32_t b, int w) {
  std::uint32_t r = 0;
  for (int s = 0; s < 32; s += 8) {
    const std::uint32_t ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
    r |= ((ca * (256 - w) + cb * w + 128) >> 8) << s;
  }
  return r;
}

std::vector<std::uint32_t> PlainPicture(const std::vector<std::uint16_t>& src, int pw, int ph, PixelLayout layout) {
  const Rgb565Converter convert(layout);
  const PlainMap mx(kSurfaceWidth, pw), my(kSurfaceHeight, ph);
  auto at = [&](int sx, int sy) { return convert(src[static_cast<std::size_t>(sy) * kSurfaceWidth + sx]); };
  auto scaled = [&](int sy, int x) {
    const int i = mx.index[x];
    return mx.weight[x] ? PlainMix(at(i, sy), at(i + 1, sy), mx.weight[x]) : at(i, sy);
  };
  std::vector<std::uint32_t> out(static_cast<std::size_t>(pw) * ph);
  for (int y = 0; y < ph; ++y) {
    for (int x = 0; x < pw; ++x) {
      const int sy = my.index[y];
      const std::uint32_t up = scaled(sy, x);
      out[static_cast<std::size_t>(y) * pw + x] = my.weight[y] ? PlainMix(up, scaled(sy + 1, x), my.weight[y]) : up;
    }
  }
  return out;
}

TEST(PresentPass, GivesThePlainPassPixelsToTheBit) {
  // Every 16-bit value appears in the frame's noise rows.
  std::vector<std::uint16_t> src = TestFrame(11);
  for (int i = 0; i < 65536; ++i) src[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
  struct Case {
    int w, h;
    PixelLayout layout;
  };
  const Case cases[] = {
      {640, 480, {16, 8, 0, 0xFF000000u}}, {640, 480, {0, 8, 16, 0}},   {1280, 960, {24, 16, 8, 0xFFu}},
      {1024, 768, {16, 8, 0, 0}},          {1111, 777, {16, 8, 0, 0}},  {1920, 1080, {0, 8, 16, 0xFF000000u}},
      {1000, 900, {16, 8, 0, 0}},          {2000, 1500, {16, 8, 0, 0}}, {1927, 1445, {16, 8, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " red at " << c.layout.redShift);
    PresentPass pass;
    pass.Configure(c.w, c.h, c.layout);
    const PixelRect p = pass.Picture();
    const auto plain = PlainPicture(src, p.w, p.h, c.layout);
    auto expectPicture = [&](const Output& out, const PixelRect& part) {
      int bad = 0;
      for (int y = part.y; y < part.y + part.h; ++y) {
        for (int x = part.x; x < part.x + part.w; ++x) {
          const std::uint32_t want = plain[static_cast<std::size_t>(y - p.y) * p.w + (x - p.x)];
          if (out.at(x, y) != want && bad++ < 3) {
            ADD_FAILURE() << x << "," << y << ": " << std::hex << out.at(x, y) << " != " << want;
          }
        }
      }
    };
    Output whole(c.w, c.h);
    std::vector<PixelRect> written;
    pass.RenderAll(src.data(), whole.data(), whole.pitch(), written);
    expectPicture(whole, p);
    // Rectangles of odd sizes and places, up to the right and bottom edges.
    const PixelRect parts[] = {{0, 0, 1, 1}, {3, 5, 7, 3}, {101, 77, 333, 41}, {633, 470, 7, 10}, {1, 2, 639, 478}};
    for (const PixelRect& part : parts) {
      Output out(c.w, c.h);
      written.clear();
      pass.Render(src.data(), out.data(), out.pitch(), std::span<const PixelRect>(&part, 1), written);
      ASSERT_EQ(written.size(), 1u);
      expectPicture(out, written[0]);
    }
  }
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

// A turned picture changes a slanted strip: the bands follow its outline in
// steps instead of boxing it, and still hold every changed pixel.
TEST(FrameChanges, FollowsASlantedChangeWithStepsThatHoldEveryChangedPixel) {
  FrameChanges changes;
  auto frame = TestFrame(5);
  changes.Update(frame.data());
  auto changed = frame;
  long changedPixels = 0;
  for (int y = 20; y < 420; ++y) {
    for (int x = y; x < y + 60; ++x) {
      changed[static_cast<std::size_t>(y) * kSurfaceWidth + x] ^= 0x0821;
      ++changedPixels;
    }
  }
  const auto bands = changes.Update(changed.data());
  long area = 0;
  for (const PixelRect& b : bands) area += long(b.w) * b.h;
  EXPECT_GT(bands.size(), 3u);
  EXPECT_LT(area, 3 * changedPixels);  // one box around the strip would be 459 * 400, 7.6 times as much
  for (int y = 20; y < 420; ++y) {
    for (int x : {y, y + 59}) {
      const bool held = std::any_of(bands.begin(), bands.end(), [&](const PixelRect& b) {
        return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
      });
      ASSERT_TRUE(held) << x << "," << y;
    }
  }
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
