/*
 * Checks that the font found for Japanese text is IPA P Gothic, and checks the widths and masks a
 * TtfRasterizer gives with that font. The fixture starts SDL_ttf before it builds the rasterizer,
 * and it destroys the rasterizer before TTF_Quit, so the rasterizer never outlives the library it
 * was built on.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <optional>
#include <string>

#include "media/sdl/sdl_media.h"

namespace hk {
namespace {

// Also run under LANG=ja_JP.UTF-8, where fontconfig lists the Japanese
// family name first.
TEST(FontDiscovery, FindsIPAPGothicWhateverTheLocale) {
  const auto file = FindJapaneseGothicFont();
  ASSERT_TRUE(file) << "fonts-ipafont-gothic is not installed";
  EXPECT_NE(file->find("ipagp"), std::string::npos) << *file;
}

class TtfWidths : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    const auto file = FindJapaneseGothicFont();
    ASSERT_TRUE(file);
    // This runs only after TTF_Init and the font search succeeded, because a failed ASSERT returns
    // from SetUp and leaves the optional empty.
    rasterizer_.emplace(*file);
  }
  void TearDown() override {
    rasterizer_.reset();
    TTF_Quit();
  }
  std::optional<TtfRasterizer> rasterizer_;
};

TEST_F(TtfWidths, WidthIsTheSumOfTheAdvances) {
  // Ink overhang and kerning would make a text wider or narrower than its parts.
  const std::u16string parts[][2] = {{u"f", u"x"}, {u"AV", u"AWAY"}, {u"12345", u"67890"},
                                     {u"ヘビ", u"鍵"}, {u"SCORE", u"ｽｺｱ"}};
  for (int px : {24, 40, 53, 85}) {
    for (const auto& p : parts) {
      EXPECT_EQ(rasterizer_->Width(p[0] + p[1], px), rasterizer_->Width(p[0], px) + rasterizer_->Width(p[1], px))
          << px;
    }
  }
  EXPECT_EQ(rasterizer_->Width(u"", 24), 0);
}

TEST_F(TtfWidths, MaskSpansTheCellsAtTheEmHeight) {
  const AlphaMask m = rasterizer_->Render(u"ヘビ鍵", 40);
  // The mask may be up to two pixels narrower than the summed advances.
  EXPECT_GE(m.width + 0, rasterizer_->Width(u"ヘビ鍵", 40) - 2);
  EXPECT_GE(m.height, 40);
  EXPECT_LE(m.height, 60);
  EXPECT_GE(m.originX, 0);
  int ink = 0;
  // Only pixels more than half covered count, so faint antialiasing alone cannot pass.
  for (auto a : m.alpha) ink += a > 128;
  EXPECT_GT(ink, 100);
}

}  // namespace
}  // namespace hk
