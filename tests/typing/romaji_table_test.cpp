// The romaji table's data: its size, its code points and the invariants the
// matcher relies on, checked on the data itself; and every spelling typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "typing/romaji_table.h"
#include "typing_fixture.h"

namespace hk {
namespace {

std::vector<std::string_view> AllSpellings() {
  std::vector<std::string_view> all;
  for (const RomajiRow& row : RomajiTable) {
    for (std::string_view s : row.Spellings) {
      if (!s.empty()) all.push_back(s);
    }
  }
  return all;
}

// Collects every used spelling slot of every row in table order; empty slots mark unused room, so
// the count equals RomajiSpellingCount.
bool IsVowel(char c) { return std::string_view("aiueo").find(c) != std::string_view::npos; }

// Finds c in the five-letter view; one-letter spellings must be vowels or marks, and vowels are
// skipped when the pair lists are built.
TEST(RomajiTable, SizesOfRowsSpellingsAndKana) {
  std::map<std::size_t, int> kanaLengths, spellingLengths;
  std::set<std::u16string_view> distinctKana;
  for (const RomajiRow& row : RomajiTable) {
    ++kanaLengths[row.Kana.size()];
    distinctKana.insert(row.Kana);
    // Kana are counted by UTF-16 length and spellings by byte length: 86 + 124 = 210 rows and 9 +
    // 104 + 152 = 265 spellings, while 208 distinct kana mean two rows repeat kana already held by
    // another row.
    EXPECT_GE(row.SpellingCount(), 1u);
    // Used slots come first.
    for (std::size_t i = row.SpellingCount(); i < row.Spellings.size(); ++i) EXPECT_TRUE(row.Spellings[i].empty());
  }
  for (std::string_view s : AllSpellings()) ++spellingLengths[s.size()];
  EXPECT_EQ(RomajiTable.size(), 210u);
  EXPECT_EQ(AllSpellings().size(), RomajiSpellingCount);
  EXPECT_EQ(RomajiSpellingCount, 265u);
  EXPECT_EQ(kanaLengths, (std::map<std::size_t, int>{{1, 86}, {2, 124}}));
  EXPECT_EQ(spellingLengths, (std::map<std::size_t, int>{{1, 9}, {2, 104}, {3, 152}}));
  EXPECT_EQ(distinctKana.size(), 208u);
}

TEST(RomajiTable, KanaUseOnlyTheGameCodePoints) {
  // Allowed are hiragana U+3041 to U+3093, ヴ only as a first character, and the four marks only as
  // a whole one-character kana.
  const std::set<char16_t> marks = {0x30FC, 0xFF5E, 0x3001, 0x3002};
  for (const RomajiRow& row : RomajiTable) {
    for (std::size_t i = 0; i < row.Kana.size(); ++i) {
      const char16_t c = row.Kana[i];
      const bool hiragana = c >= 0x3041 && c <= 0x3093;
      const bool vu = c == 0x30F4 && i == 0;
      const bool mark = marks.count(c) && row.Kana.size() == 1;
      EXPECT_TRUE(hiragana || vu || mark) << "row of " << row.Spellings[0] << " holds U+" << std::hex << int(c);
    }
  }
  EXPECT_EQ(LookupSpelling("-"), std::u16string_view(u"\u30FC"));
  EXPECT_EQ(LookupSpelling("~"), std::u16string_view(u"\uFF5E"));
  EXPECT_EQ(LookupSpelling(","), std::u16string_view(u"\u3001"));
  EXPECT_EQ(LookupSpelling("."), std::u16string_view(u"\u3002"));
  EXPECT_EQ(LookupSpelling("vu"), std::u16string_view(u"\u30F4"));
  EXPECT_EQ(LookupSpelling("vi"), std::u16string_view(u"\u30F4\u3043"));
  EXPECT_EQ(LookupSpelling("vyi"), std::u16string_view(u"\u30F4\u3043"));
  EXPECT_EQ(LookupSpelling("ve"), std::u16string_view(u"\u30F4\u3047"));
  EXPECT_EQ(LookupSpelling("vye"), std::u16string_view(u"\u30F4\u3047"));
}

TEST(RomajiTable, NoStringTwiceAmongSpellingsAndPairs) {
  // A string occurring twice among spellings, pairs and the long small-tsu spelling would give one
  // buffer two outcomes.
  std::vector<std::string_view> all = AllSpellings();
  all.insert(all.end(), DoubledConsonantPairs.begin(), DoubledConsonantPairs.end());
  all.insert(all.end(), NConsonantPairs.begin(), NConsonantPairs.end());
  all.push_back(LongSmallTsuSpelling);
  std::set<std::string_view> seen;
  for (std::string_view s : all) EXPECT_TRUE(seen.insert(s).second) << s << " occurs twice";
}

TEST(RomajiTable, SpellingShapes) {
  for (std::string_view s : AllSpellings()) {
    EXPECT_LE(s.size(), 3u) << s;
    if (s.size() == 1) {
      EXPECT_TRUE(IsVowel(s[0]) || std::string_view("-~,.").find(s[0]) != std::string_view::npos) << s;
    } else {
      for (char c : s) EXPECT_TRUE(c >= 'a' && c <= 'z') << s;
    }
  }
}

TEST(RomajiTable, NoBeginningOfASpellingDecidesAnything) {
  // A proper beginning of a spelling must decide nothing, so the matcher can keep waiting on it:
  // "sh" of "shi" is neither a spelling nor a pair, which is why every letter before the last
  // gives 0.
  std::vector<std::string_view> spellings = AllSpellings();
  spellings.push_back(LongSmallTsuSpelling);
  for (std::string_view s : spellings) {
    for (std::size_t n = 1; n < s.size(); ++n) {
      const std::string_view head = s.substr(0, n);
      EXPECT_FALSE(LookupSpelling(head)) << head << " begins " << s;
      EXPECT_FALSE(IsDoubledConsonantPair(head)) << head << " begins " << s;
      EXPECT_FALSE(IsNConsonantPair(head)) << head << " begins " << s;
    }
  }
}

TEST(RomajiTable, PairsFollowTheirRuleInAlphabeticalOrder) {
  // The expected lists are built in alphabetical order: a doubled pair for each consonant except
  // l, n and x (so "kk" but no "nn", which is a spelling), and "n" plus each consonant except n
  // and y (so "nk" but no "ny", which begins the spelling "nya").
  std::vector<std::string> doubled, nPairs;
  for (char c = 'a'; c <= 'z'; ++c) {
    if (IsVowel(c)) continue;
    if (c != 'l' && c != 'n' && c != 'x') doubled.push_back({c, c});
    if (c != 'n' && c != 'y') nPairs.push_back({'n', c});
  }
  EXPECT_EQ(std::vector<std::string>(DoubledConsonantPairs.begin(), DoubledConsonantPairs.end()), doubled);
  EXPECT_EQ(std::vector<std::string>(NConsonantPairs.begin(), NConsonantPairs.end()), nPairs);
}

TEST(RomajiTable, EveryTypableHiraganaIsCovered) {
  // Every hiragana in the range has a row except ゐ and ゑ, which must have none, the same two the
  // phrase generator refuses in readings.
  std::set<char16_t> covered;
  for (const RomajiRow& row : RomajiTable) covered.insert(row.Kana.begin(), row.Kana.end());
  for (char16_t c = 0x3041; c <= 0x3093; ++c) {
    if (c == u'ゐ' || c == u'ゑ') {
      EXPECT_FALSE(covered.count(c));
    } else {
      EXPECT_TRUE(covered.count(c)) << "U+" << std::hex << int(c) << " has no row";
    }
  }
}

// Every spelling typed alone from an empty buffer: undecided until its last
// letter, then one (2) or two (3) reading characters, and an empty buffer.
TEST(RomajiTable, EverySpellingTypedAloneMatchesItsKana) {
  for (const RomajiRow& row : RomajiTable) {
    for (std::string_view spelling : row.Spellings) {
      if (spelling.empty()) continue;
      // Appending あ keeps the phrase from ending; the last letter must give kana length plus one,
      // so "kya" for きゃ gives 3 and "ka" for か gives 2.
      GameState s = test::PlayState(std::u16string(row.Kana) + u"あ");
      for (std::size_t i = 0; i + 1 < spelling.size(); ++i) {
        EXPECT_EQ(test::Match(s, spelling[i]), 0) << spelling;
      }
      EXPECT_EQ(test::Match(s, spelling.back()), static_cast<int>(row.Kana.size()) + 1) << spelling;
      EXPECT_EQ(s.RomajiBuffer, "") << spelling;
    }
  }
}

TEST(RomajiTable, PairsTypeTheirKanaAndKeepTheSecondLetter) {
  // The first letter waits with 0; the second consumes the one reading character (っ or ん), gives 2
  // and stays in the buffer to begin the next spelling, so "kk" leaves "k" for か.
  for (std::string_view pair : DoubledConsonantPairs) {
    GameState s = test::PlayState(u"っか");
    EXPECT_EQ(test::Match(s, pair[0]), 0) << pair;
    EXPECT_EQ(test::Match(s, pair[1]), 2) << pair;
    EXPECT_EQ(s.RomajiBuffer, std::string(1, pair[1]));
  }
  for (std::string_view pair : NConsonantPairs) {
    GameState s = test::PlayState(u"んか");
    EXPECT_EQ(test::Match(s, pair[0]), 0) << pair;
    EXPECT_EQ(test::Match(s, pair[1]), 2) << pair;
    EXPECT_EQ(s.RomajiBuffer, std::string(1, pair[1]));
  }
}

TEST(RomajiTable, StringsThatAreNoSpelling) {
  // "ltsu" is handled through LongSmallTsuSpelling, not as a table spelling, and capitals never
  // match because spellings hold only lowercase letters and marks.
  for (std::string_view s : {"lwa", "xwa", "ci", "ce", "wu", "whu", "xka", "xke", "ltsu", "", "A", "KA"}) {
    EXPECT_FALSE(LookupSpelling(s)) << s;
  }
}

}  // namespace
}  // namespace hk
