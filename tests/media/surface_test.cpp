#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "media/services.h"
#include "media/soft_display.h"
#include "media/surface.h"

namespace hk {
namespace {

// A 4x2 picture of two 2x2 patterns; pixel values 1..8 row by row, with 0
// (black) as the colour key.
PatternImage TinyImage(bool transparent = true) {
  PatternImage img;
  img.width = 4;
  img.height = 2;
  img.patternWidth = 2;
  img.patternHeight = 2;
  img.pixels = {1, 2, 3, 4, 5, 6, 0, 8};
  img.transparent = transparent;
  img.key = 0;
  return img;
}

// A solid 3x3 picture of value 7.
PatternImage Block() {
  PatternImage img;
  img.width = img.height = img.patternWidth = img.patternHeight = 3;
  img.pixels.assign(9, 7);
  return img;
}

int CountPixels(const BackSurface& s, std::uint16_t value) {
  int n = 0;
  for (int y = 0; y < kSurfaceHeight; ++y)
    for (int x = 0; x < kSurfaceWidth; ++x) n += s.At(x, y) == value;
  return n;
}

struct ClipCase {
  const char* name;
  int x, y;
  int visible;  // pixels of the 3x3 block left on the surface
};

TEST(DrawPattern, ClipsAtEveryEdge) {
  const ClipCase cases[] = {
      {"inside", 10, 10, 9},      {"left", -1, 10, 6},         {"top", 10, -2, 3},
      {"right", 638, 10, 6},      {"bottom", 10, 479, 3},      {"corner", -2, -2, 1},
      {"outside left", -3, 10, 0}, {"outside right", 640, 0, 0}, {"outside below", 0, 480, 0},
  };
  for (const auto& c : cases) {
    BackSurface s;
    s.DrawPattern(Block(), c.x, c.y, 0);
    EXPECT_EQ(CountPixels(s, 7), c.visible) << c.name;
  }
}

TEST(DrawPattern, CutsTheSourceByTheSameAmount) {
  BackSurface s;
  s.DrawPattern(TinyImage(false), -1, -1, 0);  // only pixel (1,1) of pattern 0 remains
  EXPECT_EQ(s.At(0, 0), 6);
  EXPECT_EQ(s.At(1, 0), 0);
  s.DrawPattern(TinyImage(false), 100, 100, 1);  // pattern 1 starts at x = 2 of the picture
  EXPECT_EQ(s.At(100, 100), 3);
  EXPECT_EQ(s.At(101, 101), 8);
}

TEST(DrawPattern, LeavesOutTheKeyAndRejectsBadPatterns) {
  BackSurface s;
  s.Fill(9);
  s.DrawPattern(TinyImage(), 0, 0, 1);
  EXPECT_EQ(s.At(0, 1), 9);  // the key pixel is not drawn
  EXPECT_EQ(s.At(1, 1), 8);
  BackSurface t;
  t.DrawPattern(TinyImage(), 0, 0, 2);   // two patterns only
  t.DrawPattern(TinyImage(), 0, 0, -1);
  EXPECT_EQ(CountPixels(t, 0), kSurfaceWidth * kSurfaceHeight);
}

// Where each pixel of pattern 0 (values 1, 2 / 5, 6) lands for a turn about
// the picture's centre placed at (100, 100).
struct TurnCase {
  int angle;
  int x1, y1, x2, y2, x5, y5, x6, y6;
};

TEST(DrawPatternRotated, MapsTheTinyPatternAtQuarterTurns) {
  const TurnCase cases[] = {
      {0, 99, 99, 100, 99, 99, 100, 100, 100},
      {256, 99, 99, 100, 99, 99, 100, 100, 100},  // a whole turn draws like 0
      {64, 100, 99, 100, 100, 99, 99, 99, 100},   // a quarter turn clockwise
      {128, 100, 100, 99, 100, 100, 99, 99, 99},
  };
  for (const auto& c : cases) {
    BackSurface s;
    s.Fill(9);
    s.DrawPatternRotated(TinyImage(false), 100, 100, 2, 2, 0, 0.5, 0.5, c.angle);
    EXPECT_EQ(s.At(c.x1, c.y1), 1) << c.angle;
    EXPECT_EQ(s.At(c.x2, c.y2), 2) << c.angle;
    EXPECT_EQ(s.At(c.x5, c.y5), 5) << c.angle;
    EXPECT_EQ(s.At(c.x6, c.y6), 6) << c.angle;
    EXPECT_EQ(CountPixels(s, 9), kSurfaceWidth * kSurfaceHeight - 4) << c.angle;
  }
}

TEST(DrawPatternRotated, UprightCopyStartsAtTheCentreOffsetAndScales) {
  BackSurface s;
  // Angle 0, scaled to 4x4: the top-left corner at (x - 0.25*4, y - 0*4).
  s.DrawPatternRotated(TinyImage(false), 11, 20, 4, 4, 1, 0.25, 0.0, 0);
  EXPECT_EQ(s.At(10, 20), 3);
  EXPECT_EQ(s.At(11, 21), 3);
  EXPECT_EQ(s.At(12, 20), 4);
  EXPECT_EQ(s.At(13, 23), 8);
  EXPECT_EQ(s.At(9, 20), 0);
  EXPECT_EQ(s.At(14, 20), 0);
}

TEST(DrawPatternRotated, DrawsNothingForEmptySizesOrBadPatternsAndClips) {
  BackSurface s;
  s.DrawPatternRotated(Block(), 10, 10, 0, 3, 0, 0.5, 0.5, 0);
  s.DrawPatternRotated(Block(), 10, 10, 3, 0, 0, 0.5, 0.5, 0);
  s.DrawPatternRotated(Block(), 10, 10, 3, 3, 1, 0.5, 0.5, 0);
  EXPECT_EQ(CountPixels(s, 7), 0);
  s.DrawPatternRotated(Block(), 0, 0, 3, 3, 0, 0.5, 0.5, 32);  // turned and half off the surface
  s.DrawPatternRotated(Block(), 639, 479, 300, 300, 0, 0.5, 0.5, 77);
  EXPECT_GT(CountPixels(s, 7), 0);
}

// The row-run walk picks exactly the pixels that checking each destination
// pixel's pattern position would, at every angle, scale and centre.
TEST(DrawPatternRotated, SameAsCheckingEveryPixel) {
  PatternImage img;
  img.width = 40;
  img.height = 20;
  img.patternWidth = 20;
  img.patternHeight = 20;
  for (int i = 0; i < 800; ++i) img.pixels.push_back(static_cast<std::uint16_t>(i % 97 + 1));
  img.pixels[25] = 0;  // a keyed pixel in pattern 1
  img.transparent = true;
  struct Case {
    int x, y, w, h;
    double cx, cy;
  };
  const Case cases[] = {{320, 100, 400, 200, 0.5, 0.5}, {5, 470, 33, 71, 0.2, 0.9}, {600, 20, 7, 130, 1.0, 0.0}};
  for (const Case& c : cases) {
    for (int angle = -3; angle < 260; angle += 11) {
      BackSurface got;
      got.DrawPatternRotated(img, c.x, c.y, c.w, c.h, 1, c.cx, c.cy, angle);
      // The reference: over the bounding box, each pixel centre mapped back and checked.
      BackSurface want;
      const double cosA = TurnCos(angle), sinA = TurnSin(angle), ox = c.cx * c.w, oy = c.cy * c.h;
      const double sx = 20.0 / c.w, sy = 20.0 / c.h;
      const std::int64_t stepU = std::llround(cosA * sx * 65536.0), stepV = std::llround(-sinA * sy * 65536.0);
      double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
      for (double u : {0.0, double(c.w)}) {
        for (double v : {0.0, double(c.h)}) {
          minX = std::min(minX, c.x + (u - ox) * cosA - (v - oy) * sinA);
          maxX = std::max(maxX, c.x + (u - ox) * cosA - (v - oy) * sinA);
          minY = std::min(minY, c.y + (u - ox) * sinA + (v - oy) * cosA);
          maxY = std::max(maxY, c.y + (u - ox) * sinA + (v - oy) * cosA);
        }
      }
      const int x0 = std::max(0, int(std::floor(minX))), x1 = std::min(kSurfaceWidth, int(std::ceil(maxX)));
      const int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(kSurfaceHeight, int(std::ceil(maxY)));
      for (int dy = y0; dy < y1; ++dy) {
        const double ry = dy + 0.5 - c.y, rx = x0 + 0.5 - c.x;
        std::int64_t pu = static_cast<std::int64_t>(std::floor((rx * cosA + ry * sinA + ox) * sx * 65536.0));
        std::int64_t pv = static_cast<std::int64_t>(std::floor((-rx * sinA + ry * cosA + oy) * sy * 65536.0));
        for (int dx = x0; dx < x1; ++dx, pu += stepU, pv += stepV) {
          if (pu < 0 || pu >= (20 << 16) || pv < 0 || pv >= (20 << 16)) continue;
          const std::uint16_t p = img.pixels[static_cast<std::size_t>(pv >> 16) * 40 + 20 + (pu >> 16)];
          if (p != 0) want.Pixels()[dy * kSurfaceWidth + dx] = p;
        }
      }
      int differ = 0;
      for (int i = 0; i < kSurfaceWidth * kSurfaceHeight; ++i) differ += got.Pixels()[i] != want.Pixels()[i];
      EXPECT_EQ(differ, 0) << "angle " << angle << " at " << c.x << "," << c.y;
      EXPECT_GT(CountPixels(got, 0), 0);
    }
  }
}

TEST(Colour, NearestSixteenBitColour) {
  EXPECT_EQ(ToRgb565(clBlack), 0x0000);
  EXPECT_EQ(ToRgb565(clWhite), 0xFFFF);
  EXPECT_EQ(ToRgb565(clRed), 0xF800);
  EXPECT_EQ(ToRgb565(clLime), 0x07E0);
  EXPECT_EQ(ToRgb565(clBlue), 0x001F);
  EXPECT_EQ(ToRgb565(clGray), (16 << 11) | (32 << 5) | 16);
  EXPECT_EQ(ToRgb565(clSilver), (23 << 11) | (47 << 5) | 23);  // 192/255 of 31 and 63, rounded
  // The palette-relative flag draws the same colour.
  EXPECT_EQ(ToRgb565(0x02000000u + 60000u), ToRgb565(60000u));
  EXPECT_EQ(ToRgb565(0x02000000u + 60000u), ToRgb565(0x60, 0xEA, 0x00));
}

TEST(Turn, TableAndSizes) {
  EXPECT_DOUBLE_EQ(TurnCos(0), 1.0);
  EXPECT_DOUBLE_EQ(TurnSin(64), 1.0);
  EXPECT_DOUBLE_EQ(TurnCos(-1), TurnCos(255));
  for (int a = -300; a < 600; a += 7) {
    EXPECT_DOUBLE_EQ(TurnSin(a), TurnCos(a - 64)) << a;
    EXPECT_NEAR(TurnSin(a), std::sin(2 * 3.14159265358979 * a / 256), 1e-12) << a;
  }
  const int points[] = {18, 20, 24, 28, 30, 32, 40, 50, 64};
  const int pixels[] = {24, 27, 32, 37, 40, 43, 53, 67, 85};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(PointsToPixels(points[i]), pixels[i]) << points[i];
}

TEST(FillRoundRect, StaysInsideItsBoundsWithABlackOutline) {
  BackSurface s;
  s.Fill(9);
  s.FillRoundRect(100, 50, 140, 74, 20, 20, clWhite);
  const std::uint16_t white = 0xFFFF;
  // Right and bottom are exclusive.
  for (int y = 45; y < 80; ++y) EXPECT_EQ(s.At(140, y), 9) << y;
  for (int x = 95; x < 145; ++x) EXPECT_EQ(s.At(x, 74), 9) << x;
  // Corners are cut by the ellipse; straight edges carry the outline.
  EXPECT_EQ(s.At(100, 50), 9);
  EXPECT_EQ(s.At(139, 73), 9);
  EXPECT_EQ(s.At(120, 50), 0);
  EXPECT_EQ(s.At(100, 62), 0);
  EXPECT_EQ(s.At(139, 62), 0);
  EXPECT_EQ(s.At(120, 73), 0);
  EXPECT_EQ(s.At(120, 62), white);
  // A rectangle of no width draws nothing.
  BackSurface t;
  t.FillRoundRect(140, 360, 140, 380, 20, 20, clWhite);
  EXPECT_EQ(CountPixels(t, 0), kSurfaceWidth * kSurfaceHeight);
}

TEST(BlendMask, MixesEachChannelByCoverage) {
  BackSurface s;
  s.Fill(ToRgb565(0x0000FF));  // red ground
  AlphaMask m;
  m.width = 4;
  m.height = 1;
  m.alpha = {0, 128, 255, 64};
  m.originX = 1;  // the mask's column 1 is the placed left edge
  s.BlendMask(m, 11, 5, 0xFF0000);  // blue text
  EXPECT_EQ(s.At(10, 5), ToRgb565(0x0000FF));  // no coverage
  EXPECT_EQ(s.At(12, 5), ToRgb565(0xFF0000));  // full coverage
  const Rgb888 half = FromRgb565(s.At(11, 5));
  EXPECT_NEAR(half.r, 127, 8);
  EXPECT_EQ(half.g, 0);
  EXPECT_NEAR(half.b, 128, 8);
  const Rgb888 quarter = FromRgb565(s.At(13, 5));
  EXPECT_NEAR(quarter.r, 191, 8);
  EXPECT_NEAR(quarter.b, 64, 8);
  EXPECT_EQ(s.At(14, 5), ToRgb565(0x0000FF));  // past the mask
}

// Empty stretches of a mask are passed over several pixels at a time; the
// result is the same as blending each pixel on its own, wherever the
// stretches start and end and where the surface edge cuts the mask.
TEST(BlendMask, EmptyStretchesChangeNothingAndTheInkBetweenThemIsBlended) {
  AlphaMask m;
  m.width = 45;
  m.height = 3;
  m.alpha.assign(static_cast<std::size_t>(m.width) * m.height, 0);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      std::uint8_t& a = m.alpha[static_cast<std::size_t>(y) * m.width + x];
      a = static_cast<std::uint8_t>((x + y) % 4);  // below 4: rounds to no coverage
      if (x == 8 + y || x == 17 || x == 30 - y) a = 4;  // the least coverage that shows
      if (x == 23 + y || x == 44) a = 255;
      if (x == 35) a = 200;
    }
  }
  for (int left : {0, 3, 600, 610}) {  // the last two cut at the right edge
    SCOPED_TRACE(left);
    BackSurface whole, single;
    whole.Fill(ToRgb565(0x204080));
    single.Fill(ToRgb565(0x204080));
    whole.BlendMask(m, left, 7, 0x10F0E0);
    for (int y = 0; y < m.height; ++y) {
      for (int x = 0; x < m.width; ++x) {
        AlphaMask one;
        one.width = one.height = 1;
        one.alpha = {m.alpha[static_cast<std::size_t>(y) * m.width + x]};
        single.BlendMask(one, left + x, 7 + y, 0x10F0E0);
      }
    }
    int changed = 0;
    for (int y = 7; y < 10; ++y) {
      for (int x = left; x < std::min(left + m.width, kSurfaceWidth); ++x) {
        ASSERT_EQ(whole.At(x, y), single.At(x, y)) << x << "," << y;
        changed += whole.At(x, y) != ToRgb565(0x204080);
      }
    }
    EXPECT_GT(changed, 6);
  }
}

// Text of n characters is n * size / 2 wide, except "W101", which is 101.
class FakeRasterizer : public TextRasterizer {
 public:
  int renders = 0;
  AlphaMask Render(std::u16string_view text, int px) override {
    ++renders;
    AlphaMask m;
    m.width = Width(text, px);
    m.height = px;
    m.alpha.assign(static_cast<std::size_t>(m.width) * m.height, 255);
    return m;
  }
  int Width(std::u16string_view text, int px) override {
    return text == u"W101" ? 101 : static_cast<int>(text.size()) * px / 2;
  }
};

class FakePresenter : public Presenter {
 public:
  bool ready = true;
  int presents = 0;
  bool Ready() override { return ready; }
  void Present(const BackSurface&) override { ++presents; }
};

TEST(SoftwareDisplay, CentresAndRightAlignsWithTruncatingDivision) {
  FakeRasterizer r;
  FakePresenter p;
  SoftwareDisplay d(r, p);
  d.SetOpen(true);
  d.BeginText();
  d.SetTextStyle(18, clRed);  // 24 pixels high
  d.DrawTextCentred(320, 10, "W101");
  d.DrawTextRight(640, 100, "ab");  // 24 wide
  d.DrawTextCentred(320, 200, "");
  d.EndText();
  const std::uint16_t red = ToRgb565(clRed);
  EXPECT_EQ(d.Surface().At(269, 10), 0);
  EXPECT_EQ(d.Surface().At(270, 10), red);  // 320 - 101 / 2
  EXPECT_EQ(d.Surface().At(370, 33), red);
  EXPECT_EQ(d.Surface().At(371, 10), 0);
  EXPECT_EQ(d.Surface().At(615, 100), 0);
  EXPECT_EQ(d.Surface().At(616, 100), red);
  EXPECT_EQ(d.Surface().At(639, 100), red);
  EXPECT_EQ(CountPixels(d.Surface(), red), 101 * 24 + 24 * 24);  // the empty text drew nothing
}

TEST(SoftwareDisplay, CachesRenderedTextPerTextAndSize) {
  FakeRasterizer r;
  FakePresenter p;
  SoftwareDisplay d(r, p);
  d.SetOpen(true);
  for (int frame = 0; frame < 3; ++frame) {
    d.BeginText();
    d.SetTextStyle(30, clWhite);
    d.DrawText(0, 0, "SCORE");
    d.SetTextColour(clRed);
    d.DrawText(0, 50, "SCORE");  // another colour reuses the mask
    d.SetTextSize(40);
    d.DrawText(0, 100, "SCORE");
    d.EndText();
  }
  EXPECT_EQ(r.renders, 2);
}

// However many texts a long run meets, the cache keeps to its entry and byte
// bounds, and the text just drawn stays cached.
TEST(SoftwareDisplay, TextCacheStaysBounded) {
  FakeRasterizer r;
  FakePresenter p;
  SoftwareDisplay d(r, p);
  d.SetOpen(true);
  d.BeginText();
  d.SetTextSize(64);
  std::string big(120, 'W');  // a wide mask at 85 pixels
  for (int i = 0; i < 2000; ++i) {
    d.DrawText(0, 0, std::to_string(i) + (i % 3 == 0 ? big : std::string("x")));
    EXPECT_LE(d.CachedTexts(), SoftwareDisplay::kCacheEntries);
    EXPECT_LE(d.CachedBytes(), SoftwareDisplay::kCacheBytes);
  }
  const int renders = r.renders;
  d.DrawText(0, 0, std::to_string(1999) + "x");
  EXPECT_EQ(r.renders, renders);
  d.EndText();
}

TEST(SoftwareDisplay, ReadyOnlyWhenOpenAndPresentable) {
  FakeRasterizer r;
  FakePresenter p;
  SoftwareDisplay d(r, p);
  EXPECT_FALSE(d.DisplayReady());
  d.ShowFrame();
  EXPECT_EQ(p.presents, 0);
  d.SetOpen(true);
  EXPECT_TRUE(d.DisplayReady());
  p.ready = false;  // surfaces lost and not yet restored
  EXPECT_FALSE(d.DisplayReady());
  d.ShowFrame();
  EXPECT_EQ(p.presents, 0);
  p.ready = true;
  d.ShowFrame();
  EXPECT_EQ(p.presents, 1);
  // Images are drawn only while loaded.
  d.DrawPattern(0, 0, 0, 0);
  d.SetImages({Block()});
  d.DrawPattern(0, 0, 0, 0);
  d.DrawPattern(1, 5, 5, 0);
  EXPECT_EQ(CountPixels(d.Surface(), 7), 9);
}

}  // namespace
}  // namespace hk
