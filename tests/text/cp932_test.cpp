#include <gtest/gtest.h>

#include "text/cp932.h"

namespace hk {
namespace {

TEST(Cp932, CodePointsOfTheGame) {
  // The wave dash, the long-vowel mark, the yen-key backslash and a kana.
  const std::string sjis = "\x81\x60\x81\x5B\x5C\x82\xA0\x83\x94";
  EXPECT_EQ(Cp932ToUtf16(sjis), std::u16string(u"\uFF5E\u30FC\\\u3042\u30F4"));
  EXPECT_EQ(Utf16ToCp932(u"\uFF5E\u30FC\\\u3042\u30F4"), sjis);
  EXPECT_EQ(Sjis("ｻﾊﾞｲﾊﾞﾙ").size(), 7u);
  EXPECT_EQ(Cp932ToUtf8(Sjis("ヘビ鍵")), std::string("ヘビ鍵"));
}

TEST(Cp932, RejectsWhatCannotBeRepresented) {
  EXPECT_FALSE(Utf8ToCp932("\xF0\x9F\x90\x8D"));  // U+1F40D has no code page 932 form
  EXPECT_FALSE(Cp932ToUtf16("\x82"));             // a lead byte without its trail byte
  EXPECT_FALSE(Utf8ToUtf16("\xC3"));              // cut UTF-8
  EXPECT_EQ(Cp932ToUtf8Lossy("a\x82"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToCp932Lossy(u"x\U0001F40Dy"), "x??y");
}

TEST(Cp932, EmptyTexts) {
  EXPECT_EQ(Cp932ToUtf16(""), std::u16string());
  EXPECT_EQ(Utf16ToCp932(u""), std::string());
}

}  // namespace
}  // namespace hk
