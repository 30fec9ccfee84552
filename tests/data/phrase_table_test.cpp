// The built phrase table: its shape, the limits of each set, the characters
// of the readings and the byte layout of the display texts that the play
// scene splits into two lines.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/phrases.h"
#include "text/cp932.h"

namespace hk {
namespace {

struct SetLimits {
  std::size_t displayMin, displayMax;   // characters
  std::size_t displayMaxBytes;
  std::size_t readingMin, readingMax;   // UTF-16 code units
};

constexpr std::array<SetLimits, 3> kSetLimits{{
    {1, 6, 12, 2, 7},
    {5, 13, 26, 6, 16},
    {9, 30, 38, 11, 30},
}};

// Characters of a code page 932 string (a lead byte takes the next byte with
// it) and whether one of them ends exactly after byte `at`.
struct Shape {
  std::size_t chars = 0;
  bool boundaryAt = false;
};

Shape SjisShape(std::string_view s, std::size_t at) {
  Shape shape;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    i += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
    ++shape.chars;
    if (i == at) shape.boundaryAt = true;
  }
  return shape;
}

bool TypeableReadingChar(char16_t c) {
  if (c >= u'ぁ' && c <= u'ん') return c != u'ゐ' && c != u'ゑ';
  return c == u'ー' || c == u'、' || c == u'。' || c == u'\uFF5E' || c == u'ヴ' || (c > 0x20 && c < 0x7F);
}

std::string Show(int pair) {
  return "pair " + std::to_string(pair) + " (set " + std::to_string(pair / PhrasesPerMode) + "): " +
         Cp932ToUtf8Lossy(PhraseTable[2 * pair]) + " / " + Cp932ToUtf8Lossy(PhraseTable[2 * pair + 1]);
}

TEST(PhraseTable, HasThreeSetsOf130Pairs) {
  EXPECT_EQ(PhrasesPerMode, 130);
  EXPECT_EQ(PhraseTable.size(), 780u);
  EXPECT_EQ(kPhraseTableSize, 2 * 3 * PhrasesPerMode);
}

TEST(PhraseTable, DisplayTextsKeepTheirSetLimitsAndSplitCleanly) {
  for (int pair = 0; pair < kPhraseTableSize / 2; ++pair) {
    SCOPED_TRACE(Show(pair));
    const SetLimits& lim = kSetLimits[static_cast<std::size_t>(pair / PhrasesPerMode)];
    std::string_view display = PhraseTable[2 * pair];
    ASSERT_FALSE(display.empty());
    ASSERT_TRUE(Cp932ToUtf16(display).has_value()) << "not valid code page 932";
    Shape shape = SjisShape(display, 28);
    EXPECT_GE(shape.chars, lim.displayMin);
    EXPECT_LE(shape.chars, lim.displayMax);
    EXPECT_LE(display.size(), lim.displayMaxBytes);
    EXPECT_LE(display.size(), 48u) << "bytes after the 48th would be lost by the line split";
    if (display.size() > 28) {
      EXPECT_TRUE(shape.boundaryAt) << "a character straddles bytes 28 and 29";
    }
  }
}

TEST(PhraseTable, ReadingsKeepTheirSetLimitsAndTypeableCharacters) {
  for (int pair = 0; pair < kPhraseTableSize / 2; ++pair) {
    SCOPED_TRACE(Show(pair));
    const SetLimits& lim = kSetLimits[static_cast<std::size_t>(pair / PhrasesPerMode)];
    auto reading = Cp932ToUtf16(PhraseTable[2 * pair + 1]);
    ASSERT_TRUE(reading.has_value()) << "not valid code page 932";
    EXPECT_GE(reading->size(), lim.readingMin);
    EXPECT_LE(reading->size(), lim.readingMax);
    for (char16_t c : *reading) {
      EXPECT_TRUE(TypeableReadingChar(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST(PhraseTable, ReadingsAverageRisesFromSetToSet) {
  std::array<double, 3> average{};
  for (int pair = 0; pair < kPhraseTableSize / 2; ++pair) {
    average[static_cast<std::size_t>(pair / PhrasesPerMode)] +=
        static_cast<double>(Cp932ToUtf16Lossy(PhraseTable[2 * pair + 1]).size()) / PhrasesPerMode;
  }
  EXPECT_NEAR(average[0], 4, 1.5);
  EXPECT_NEAR(average[1], 11, 2);
  EXPECT_NEAR(average[2], 18, 3);
}

TEST(PhraseTable, WaveDashBecomesFullwidthTilde) {
  // The reading of "たき火がパチパチ燃えて暖かいよ～" ends in code 0x8160,
  // which the typing engine holds as U+FF5E.
  bool found = false;
  for (int pair = 0; pair < kPhraseTableSize / 2; ++pair) {
    std::string_view reading = PhraseTable[2 * pair + 1];
    if (reading.find("\x81\x60") == std::string_view::npos) continue;
    found = true;
    EXPECT_NE(Cp932ToUtf16Lossy(reading).find(u'\uFF5E'), std::u16string::npos) << Show(pair);
  }
  EXPECT_TRUE(found);
}

// What each set trains beyond plain kana: loanword sounds written with a
// small vowel (ふぁ, てぃ, うぇ, ヴぁ …), ぢ and づ (typed di and du), and ん
// before a vowel, y or n, which takes "nn" because a single n would join the
// next kana.
struct SetCoverage {
  int smallVowel = 0;   // readings with a kana followed by ぁ ぃ ぅ ぇ ぉ
  int voicedChi = 0;    // readings with ぢ
  int voicedTsu = 0;    // readings with づ
  int katakanaVu = 0;   // readings with ヴ
  int doubleN = 0;      // readings with ん before a vowel, や-row or な-row kana
};

SetCoverage CoverageOf(int set) {
  const std::u16string smallVowels = u"ぁぃぅぇぉ";
  const std::u16string needsDoubleN = u"あいうえおやゆよなにぬねの";
  SetCoverage c;
  for (int k = 0; k < PhrasesPerMode; ++k) {
    std::u16string r = Cp932ToUtf16Lossy(PhraseTable[2 * (PhrasesPerMode * set + k) + 1]);
    bool small = false, doubleN = false;
    for (std::size_t i = 1; i < r.size(); ++i) {
      small = small || smallVowels.find(r[i]) != std::u16string::npos;
      doubleN = doubleN || (r[i - 1] == u'ん' && needsDoubleN.find(r[i]) != std::u16string::npos);
    }
    c.smallVowel += small;
    c.doubleN += doubleN;
    c.voicedChi += r.find(u'ぢ') != std::u16string::npos;
    c.voicedTsu += r.find(u'づ') != std::u16string::npos;
    c.katakanaVu += r.find(u'ヴ') != std::u16string::npos;
  }
  return c;
}

TEST(PhraseTable, EverySetTrainsLoanwordKanaAndDoubleN) {
  int vu = 0;
  for (int set = 0; set < 3; ++set) {
    SCOPED_TRACE("set " + std::to_string(set));
    SetCoverage c = CoverageOf(set);
    EXPECT_GE(c.smallVowel, 3) << "readings with a small ぁぃぅぇぉ combination";
    EXPECT_GE(c.doubleN, 8) << "readings that need nn";
    if (set < 2) {
      EXPECT_GE(c.voicedChi, 1) << "readings with ぢ";
      EXPECT_GE(c.voicedTsu, 1) << "readings with づ";
    }
    vu += c.katakanaVu;
  }
  EXPECT_GE(vu, 1) << "readings with ヴ";
}

TEST(ModeNames, AreTheMenuEntriesInCodePage932) {
  const std::array<const char*, 5> expected{"初級", "中級", "上級", "ｻﾊﾞｲﾊﾞﾙ", "ランキング"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ModeNames[i], Sjis(expected[i])) << i;
  EXPECT_EQ(ModeNames[3].size(), 7u) << "survival is written in one-byte katakana";
}

}  // namespace
}  // namespace hk
