// The keystroke judge: the guard, the direct test, key points and phrase
// bonus with their rounding, the end bonus of 30-phrase games and misses.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "typing_fixture.h"

namespace hk {
namespace {

auto Fields(const GameState& s) {
  return std::tie(s.Scene, s.PlayPhase, s.Clock, s.SoundCue, s.Mode, s.Round, s.Score, s.MissCount,
                  s.PhraseMissDivisor, s.PhraseBonus, s.BonusShown, s.BonusMessage, s.MatchResult, s.RomajiBuffer,
                  s.RemainingReading);
}

TEST(Judge, RoundsHalvesToEven) {
  const std::vector<std::pair<double, int>> cases = {
      {58.5, 58}, {59.5, 60}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {61.725, 62}, {-0.5, 0},
      {-2.5, -2}, {-3.5, -4}, {-1.2, -1}, {60.0, 60}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
  };
  for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
}

TEST(Judge, KeyPointsFollowTheClock) {
  struct Case {
    std::int32_t clock;
    std::u16string reading;
    std::string keys;
    std::int32_t points;
  };
  const std::vector<Case> cases = {
      {60000, u"かき", "ka", 120},   // one character: 60 x 2
      {60000, u"きゃく", "kya", 180},  // two characters: 60 x 3
      {58500, u"かき", "ka", 116},   // 58.5 rounds to 58
      {59500, u"かき", "ka", 120},   // 59.5 rounds to 60
      {500, u"かき", "ka", 0},       // 0.5 rounds to 0
      {-2500, u"かき", "ka", -4},    // after misses the clock may be negative
  };
  for (const Case& c : cases) {
    GameState s = test::PlayState(c.reading);
    s.Clock = c.clock;
    test::Type(s, c.keys);
    EXPECT_EQ(s.Score, c.points) << c.clock << " " << c.keys;
    EXPECT_EQ(s.Clock, c.clock);
    EXPECT_EQ(s.SoundCue, 8);
  }
}

TEST(Judge, PhraseBonus) {
  struct Case {
    std::int32_t clock, divisor, mode, bonus;
  };
  const std::vector<Case> cases = {
      {250, 1, 0, 2},     {350, 1, 0, 4},      {12345, 2, 0, 62},  {12345, 2, 1, 124},
      {45000, 1, 3, 1800}, {45000, 3, 0, 150}, {45000, 3, 2, 450}, {-3000, 2, 0, -15},
  };
  for (const Case& c : cases) {
    GameState s = test::PlayState(u"あ", c.mode);
    s.Clock = c.clock;
    s.PhraseMissDivisor = c.divisor;
    s.PhraseBonus = 7;
    s.Round = 4;
    test::Type(s, "a");
    const std::int32_t keyPoints = RoundHalfEven(c.clock / 1000.0) * 2;
    EXPECT_EQ(s.Score, keyPoints + c.bonus) << c.clock << "/" << c.divisor << " mode " << c.mode;
    EXPECT_EQ(s.PhraseBonus, 7 + c.bonus);
    EXPECT_EQ(s.Scene, sceneNextPhrase);
    EXPECT_EQ(s.Round, 5);
    EXPECT_EQ(s.SoundCue, 2);
    EXPECT_EQ(s.PlayPhase, phaseTyping);
    EXPECT_EQ(s.BonusMessage, "");
  }
}

TEST(Judge, EndBonusAfterTheThirtiethPhrase) {
  struct Case {
    std::int32_t mode, misses, endBonus;
    const char* message;
  };
  const std::vector<Case> cases = {
      {2, 12, 18000, "HB BONUS : 18000"},
      {0, 12, 0, "HB BONUS : 0"},
      {0, 0, 10000, "HB BONUS : 10000"},
      {1, 3, 17000, "HB BONUS : 17000"},
  };
  for (const Case& c : cases) {
    GameState s = test::PlayState(u"あ", c.mode);
    s.Round = 30;
    s.MissCount = c.misses;
    s.Score = 1000;
    test::Type(s, "a");
    const std::int32_t phrase = 120 + 600 * (c.mode + 1);
    EXPECT_EQ(s.PlayPhase, phaseEnded) << c.mode;
    EXPECT_EQ(s.BonusShown, c.endBonus);
    EXPECT_EQ(s.BonusMessage, c.message);
    EXPECT_EQ(s.Score, 1000 + phrase + c.endBonus);
    EXPECT_EQ(s.Round, 31);
    EXPECT_EQ(s.SoundCue, 2);
    // From now on the guard ignores every key.
    JudgeKey(s, 'a');
    EXPECT_EQ(s.Score, 1000 + phrase + c.endBonus);
  }
}

TEST(Judge, NoEndBonusBeforeRoundThirtyOrInSurvival) {
  for (auto [mode, round] : {std::pair{3, 30}, std::pair{3, 57}, std::pair{0, 29}}) {
    GameState s = test::PlayState(u"あ", mode);
    s.Round = round;
    test::Type(s, "a");
    EXPECT_EQ(s.PlayPhase, phaseTyping) << mode << " " << round;
    EXPECT_EQ(s.Round, round + 1);
    EXPECT_EQ(s.BonusShown, 0);
    EXPECT_EQ(s.BonusMessage, "");
    EXPECT_EQ(s.Score, 120 + 600 * (mode + 1));
  }
}

TEST(Judge, MissCostsTimeAndRaisesTheDivisor) {
  GameState s = test::PlayState(u"か");
  s.Clock = 2000;
  JudgeKey(s, 'x');
  JudgeKey(s, 'q');
  JudgeKey(s, 'k');  // third letter completes nothing
  EXPECT_EQ(s.MatchResult, 1);
  EXPECT_EQ(s.Clock, -1000);
  EXPECT_EQ(s.MissCount, 1);
  EXPECT_EQ(s.PhraseMissDivisor, 2);
  EXPECT_EQ(s.SoundCue, 3);
  EXPECT_EQ(s.Score, 0);
  EXPECT_EQ(s.RemainingReading, u"か");
}

TEST(Judge, UndecidedKeysAndBackspaceOnlyRequestTheKeySound) {
  GameState s = test::PlayState(u"か");
  s.SoundCue = 5;
  for (char key : {'k', '\b', '\b', 'k', 'y'}) {
    JudgeKey(s, static_cast<std::uint8_t>(key));
    EXPECT_EQ(s.SoundCue, 1);
    EXPECT_EQ(s.MatchResult, 0);
    EXPECT_EQ(s.Score, 0);
    EXPECT_EQ(s.Clock, 60000);
  }
}

TEST(Judge, GuardIgnoresKeysOutsideTyping) {
  std::vector<GameState> states;
  for (std::uint8_t scene : {sceneTitle, sceneNextPhrase, sceneRanking}) {
    states.push_back(test::PlayState(u"あ"));
    states.back().Scene = scene;
  }
  for (std::int32_t phase : {phaseEnded, phaseGameOver}) {
    states.push_back(test::PlayState(u"あ"));
    states.back().PlayPhase = phase;
  }
  for (GameState s : states) {
    s.SoundCue = 6;
    s.MatchResult = 3;
    s.RomajiBuffer = "k";
    const GameState before = s;
    for (int key : {int{'a'}, int{'k'}, 8, int{'x'}, int{'x'}, int{'x'}}) JudgeKey(s, static_cast<std::uint8_t>(key));
    EXPECT_EQ(Fields(s), Fields(before));
  }
}

TEST(Judge, DirectTestTakesTheReadingsOwnCharacter) {
  struct Case {
    std::u16string reading;
    char key;
    std::string bufferBefore;
    int result;
    std::string bufferAfter;
  };
  const std::vector<Case> cases = {
      {u"D", 'd', "", 2, ""},    // lowercased reading character, matcher not asked
      {u"D", 'D', "", 2, ""},    // passed through by the matcher
      {u"a", 'A', "", 1, ""},    // a lowercase reading letter takes only its own key
      {u"d", 'd', "", 2, ""},
      {u"7", '7', "", 2, ""},
      {u"-", '-', "", 2, ""},    // ASCII mark, not the long vowel
      {u"~", '~', "", 2, ""},
      {u"\uFF71", '\xB1', "", 2, ""},  // halfwidth katakana read through code page 932
      {u"7", '7', "k", 1, ""},   // with a letter waiting the key goes to the matcher
      {u"a", 'a', "k", 1, ""},   // "ka" against a
      {u"s", 's', "k", 0, "ks"}, // joins the waiting letter
      {u"\uFF21", 'a', "", 1, ""},  // only A to Z are lowercased: fullwidth Ａ is no a
  };
  for (const Case& c : cases) {
    GameState s = test::PlayState(c.reading + u"x");
    s.RomajiBuffer = c.bufferBefore;
    JudgeKey(s, static_cast<std::uint8_t>(c.key));
    EXPECT_EQ(s.MatchResult, c.result) << c.key << " buffer " << c.bufferBefore;
    EXPECT_EQ(s.RomajiBuffer, c.bufferAfter) << c.key;
  }
}

TEST(Judge, CapitalReadingEarnsTheSameEitherWay) {
  GameState lower = test::PlayState(u"Dあ");
  GameState upper = test::PlayState(u"Dあ");
  JudgeKey(lower, 'd');
  JudgeKey(upper, 'D');
  EXPECT_EQ(lower.Score, 120);
  EXPECT_EQ(upper.Score, 120);
  EXPECT_EQ(lower.RemainingReading, u"あ");
  EXPECT_EQ(upper.RemainingReading, u"あ");
}

TEST(Judge, KeysAfterCompletionAreIgnoredUntilTheNextPhrase) {
  GameState s = test::PlayState(u"かっ");
  test::Type(s, "kakk");  // the pair keeps k, which is dropped with the phrase
  EXPECT_EQ(s.Scene, sceneNextPhrase);
  EXPECT_EQ(s.RomajiBuffer, "k");
  const std::int32_t score = s.Score;
  test::Type(s, "ka\b");
  EXPECT_EQ(s.Score, score);
  EXPECT_EQ(s.RomajiBuffer, "k");
  EXPECT_EQ(s.SoundCue, 2);
}

TEST(Judge, WholePhraseInPlay) {
  // かんじ typed as kanji with one miss on the way: two key points before the
  // miss at 60000, one after at 57000, bonus 57000 / 2 / 100 = 285.
  GameState s = test::PlayState(u"かんじ");
  test::Type(s, "kann");
  EXPECT_EQ(s.RemainingReading, u"じ");
  test::Type(s, "zq");  // z, then zq waits
  JudgeKey(s, 'k');     // three letters: miss
  EXPECT_EQ(s.Clock, 57000);
  test::Type(s, "ji");
  EXPECT_EQ(s.Score, 120 + 120 + 57 * 2 + 285);
  EXPECT_EQ(s.Scene, sceneNextPhrase);
  EXPECT_EQ(s.MissCount, 1);
}

}  // namespace
}  // namespace hk
