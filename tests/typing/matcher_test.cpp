// The romaji matcher: the worked key sequences, the buffer after each kind of
// key, the pair rules, pass-through and the three-letter limit; and "ltsu".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "typing_fixture.h"

namespace hk {
namespace {

struct KeyCase {
  const char* name;
  std::u16string reading;
  std::string keys;
  std::vector<std::string> buffers;  // after each key
  std::vector<int> results;          // MatchResult after each key
};

// Typed through the judge, which consumes the reading between keys.
TEST(RomajiMatcher, WorkedKeySequences) {
  const std::vector<KeyCase> cases = {
      {"shi", u"しま", "shi", {"s", "sh", ""}, {0, 0, 2}},
      {"si", u"しま", "si", {"s", ""}, {0, 2}},
      {"kya", u"きゃく", "kya", {"k", "ky", ""}, {0, 0, 3}},
      {"kya against き and big や", u"きやく", "kya", {"k", "ky", ""}, {0, 0, 1}},
      {"doubled k", u"っか", "kka", {"k", "k", ""}, {0, 2, 2}},
      {"doubled k without っ", u"か", "kka", {"k", "k", ""}, {0, 1, 2}},
      {"n before j", u"んじ", "nji", {"n", "j", ""}, {0, 2, 2}},
      {"nn at the end", u"ん", "nn", {"n", ""}, {0, 2}},
      {"n and a vowel", u"んい", "ni", {"n", ""}, {0, 1}},
      {"third letter completes nothing", u"か", "xqk", {"x", "xq", ""}, {0, 0, 1}},
      {"long vowel mark", u"ー", "-", {""}, {2}},
      {"capital passes through", u"D", "D", {""}, {2}},
      {"backspace", u"か", "k\bka", {"k", "", "k", ""}, {0, 0, 0, 2}},
      {"konna", u"こんな", "konnna", {"k", "", "n", "", "n", ""}, {0, 2, 0, 2, 0, 2}},
      {"kanji", u"かんじ", "kanji", {"k", "", "n", "j", ""}, {0, 2, 0, 2, 2}},
      {"cchi", u"っち", "cchi", {"c", "c", "ch", ""}, {0, 2, 0, 2}},
      {"one at a time", u"きゃ", "kixya", {"k", "", "x", "xy", ""}, {0, 2, 0, 0, 2}},
      {"backspace on empty", u"か", "\b", {""}, {0}},
      {"backspace after two waiting", u"か", "xq\bk", {"x", "xq", "x", "xk"}, {0, 0, 0, 0}},
      {"third letter is not reread", u"か", "xqka", {"x", "xq", "", ""}, {0, 0, 1, 1}},  // a alone is あ
      {"n plus consonant without ん", u"か", "nka", {"n", "k", ""}, {0, 1, 2}},
      {"two-kana spelling at the last character", u"き", "kya", {"k", "ky", ""}, {0, 0, 1}},
      {"caps lock", u"か", "KA", {"", ""}, {1, 1}},
      {"space, enter and tab", u"か", " \r\t", {"", "", ""}, {1, 1, 1}},
      {"waiting letter and a digit", u"か", "k1", {"k", ""}, {0, 1}},
      {"letter joins a waiting letter", u"1", "k1", {"k", ""}, {0, 1}},
      {"ny waits", u"にゃ", "nya", {"n", "ny", ""}, {0, 0, 3}},
      {"wu waits and misses", u"う", "wuu", {"w", "wu", ""}, {0, 0, 1}},
      {"wave dash, comma, full stop", u"～、。", "~,.", {"", "", ""}, {2, 2, 2}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.keys.size(), c.buffers.size());
    ASSERT_EQ(c.keys.size(), c.results.size());
    GameState s = test::PlayState(c.reading + u"。");  // more follows, so no phrase ends here
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      JudgeKey(s, static_cast<std::uint8_t>(c.keys[i]));
      EXPECT_EQ(s.RomajiBuffer, c.buffers[i]) << "after key " << i;
      EXPECT_EQ(s.MatchResult, c.results[i]) << "after key " << i;
    }
  }
}

TEST(RomajiMatcher, TwoKanaResultIsAllOrNothing) {
  GameState s = test::PlayState(u"きやく");
  test::Type(s, "kya");
  EXPECT_EQ(s.RemainingReading, u"きやく");
  test::Type(s, "kiya");
  EXPECT_EQ(s.RemainingReading, u"く");
}

// The matcher alone, with a reading it does not consume.
TEST(RomajiMatcher, PassThroughComparesOneOrTwoCharacters) {
  GameState s = test::PlayState(u"k1");
  s.RomajiBuffer = "k";
  EXPECT_EQ(test::Match(s, '1'), 3);  // "k1" passed through as two characters
  EXPECT_EQ(s.RomajiBuffer, "");

  s = test::PlayState(u"k");
  s.RomajiBuffer = "k";
  EXPECT_EQ(test::Match(s, '1'), 1);  // the reading has no second character

  s = test::PlayState(u"\\");
  EXPECT_EQ(test::Match(s, '\\'), 2);  // code page 932 reads 0x5C as the backslash

  s = test::PlayState(u"\uFF71");         // halfwidth katakana ｱ, one byte in code page 932
  EXPECT_EQ(test::Match(s, '\xB1'), 2);

  s = test::PlayState(u"あ");
  EXPECT_EQ(test::Match(s, '\x82'), 1);  // a lone lead byte is no character of any reading
  EXPECT_EQ(s.RomajiBuffer, "");
}

TEST(RomajiMatcher, PairsAtTheEndOfTheReading) {
  for (std::string keys : {"nn", "xn", "nk", "nz"}) {
    GameState s = test::PlayState(u"かん");
    test::Type(s, "ka" + keys);
    EXPECT_EQ(s.Scene, sceneNextPhrase) << keys;
    EXPECT_EQ(s.RemainingReading, u"") << keys;
  }
  for (std::string keys : {"ltu", "xtu", "ltsu", "kk", "zz"}) {
    GameState s = test::PlayState(u"かっ");
    test::Type(s, "ka" + keys);
    EXPECT_EQ(s.Scene, sceneNextPhrase) << keys;
    EXPECT_EQ(s.MissCount, 0) << keys;
  }
}

TEST(RomajiMatcher, LtsuTypesSmallTsu) {
  GameState s = test::PlayState(u"っと");
  EXPECT_EQ(test::Match(s, 'l'), 0);
  EXPECT_EQ(test::Match(s, 't'), 0);
  EXPECT_EQ(test::Match(s, 's'), 0);
  EXPECT_EQ(s.RomajiBuffer, "lts");
  EXPECT_EQ(test::Match(s, 'u'), 2);
  EXPECT_EQ(s.RomajiBuffer, "");
}

TEST(RomajiMatcher, LtsWaitsOnlyForItsFourthLetter) {
  struct Case {
    std::string keys;
    std::string buffer;
    int result;
  };
  const std::vector<Case> cases = {
      {"ltsa", "", 1},   // four letters that are no spelling
      {"lts1", "", 1},   // not a pass-through of "lts1"
      {"lts\b", "lt", 0},
      {"ltsu", "", 2},
      {"ltu", "", 2},
      {"ltz", "", 1},    // any other third letter completes nothing
      {"xts", "", 1},
      {"lss", "", 1},
  };
  for (const Case& c : cases) {
    GameState s = test::PlayState(u"っと");
    for (char k : c.keys) test::Match(s, k);
    EXPECT_EQ(s.RomajiBuffer, c.buffer) << c.keys;
    EXPECT_EQ(s.MatchResult, c.result) << c.keys;
  }
  GameState s = test::PlayState(u"つ");
  test::Type(s, "ltsu");
  EXPECT_EQ(s.MatchResult, 1);  // っ against つ
}

}  // namespace
}  // namespace hk
