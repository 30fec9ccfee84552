// The title picture as shipped: it is drawn turned over the black screen
// with black as its colour key, so its edges must be hard. A pixel blended
// half with black survives the key and shows as a dark ring round every
// outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace hk {
namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  const std::uint8_t* At(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
};

std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// An uncompressed 24-bit bottom-up BMP; an empty picture for anything else.
Picture Read24BitBmp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le(b, 28, 2) != 24 || Le(b, 30, 4) != 0) return p;
  std::size_t offset = Le(b, 10, 4);
  int w = static_cast<int>(Le(b, 18, 4)), h = static_cast<int>(Le(b, 22, 4));
  std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  if (w <= 0 || h <= 0 || offset + stride * static_cast<std::size_t>(h) > b.size()) return p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = &b[offset + stride * static_cast<std::size_t>(h - 1 - y)];
    for (int x = 0; x < w; ++x) {
      p.rgb.insert(p.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return p;
}

TEST(PictureAssets, TitleEdgesAreKeyClean) {
  Picture title = Read24BitBmp(fs::path(HK_SOURCE_DIR) / "assets" / "images" / "title.bmp");
  ASSERT_EQ(title.width, 400);
  ASSERT_EQ(title.height, 200);
  auto ground = [&](int x, int y) {
    const std::uint8_t* c = title.At(x, y);
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
  };
  int dark = 0, drawn = 0;
  for (int y = 0; y < title.height; ++y) {
    for (int x = 0; x < title.width; ++x) {
      if (ground(x, y)) continue;
      ++drawn;
      const std::uint8_t* c = title.At(x, y);
      bool edge = (x > 0 && ground(x - 1, y)) || (x + 1 < title.width && ground(x + 1, y)) ||
                  (y > 0 && ground(x, y - 1)) || (y + 1 < title.height && ground(x, y + 1));
      if (edge && std::max({c[0], c[1], c[2]}) < 48) {
        if (++dark <= 5) ADD_FAILURE() << "near-black edge pixel at (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_GT(drawn, 10000) << "the title picture is (almost) empty";
  EXPECT_EQ(dark, 0) << "edge pixels next to the black key that are themselves nearly black";
}

}  // namespace
}  // namespace hk
