// Game start and phrase scheduling: reset, sets by mode, survival rotation,
// preview and the line split of wide display texts.
#include <optional>

#include "data/phrases.h"
#include "game_fixture.h"

namespace hk::test {
namespace {

int SetOf(std::int32_t readingIndex) { return (readingIndex - 1) / 2 / PhrasesPerMode; }

// The reading index of the first phrase in `set` whose display text satisfies `fits`.
template <typename Pred>
std::optional<std::int32_t> FindPhrase(int set, Pred fits) {
  for (int k = 0; k < PhrasesPerMode; ++k) {
    const std::int32_t index = 2 * (set * PhrasesPerMode + k) + 1;
    if (fits(PhraseTable[index - 1])) return index;
  }
  return std::nullopt;
}

class PhraseTest : public GameTest {
 protected:
  // Plays the phrase at `readingIndex` through scene 4.
  void Install(std::int32_t readingIndex) {
    s.Scene = sceneNextPhrase;
    s.NextPhraseIndex = readingIndex;
    Frame();
  }
  void StartGame(int mode) {
    OnTitle(mode);
    KeyDown(VK_SPACE);
    Frame();
  }
};

TEST_F(PhraseTest, GameStartResetsTheGameForEachMode) {
  const int fontSizes[] = {50, 40, 30, 30};
  for (int mode = 0; mode < 4; ++mode) {
    s.Score = 999;
    s.PhraseBonus = 5;
    s.MissCount = 3;
    s.Round = 31;
    s.PlayPhase = phaseGameOver;
    s.BonusMessage = "HB BONUS : 1";
    s.RomajiBuffer = "k";
    StartGame(mode);
    EXPECT_EQ(s.Scene, sceneNextPhrase);
    EXPECT_EQ(s.Score, 0);
    EXPECT_EQ(s.PhraseBonus, 0);
    EXPECT_EQ(s.MissCount, 0);
    EXPECT_EQ(s.Round, 1);
    EXPECT_EQ(s.PlayPhase, phaseTyping);
    EXPECT_EQ(s.BonusMessage, "");
    EXPECT_EQ(s.RomajiBuffer, "");
    EXPECT_EQ(s.PhraseFontSize, fontSizes[mode]);
    EXPECT_EQ(s.NextPhraseIndex % 2, 1);
    EXPECT_EQ(SetOf(s.NextPhraseIndex), mode == 3 ? 0 : mode);
    EXPECT_EQ(media.Sounds(), std::vector<int>{4});  // cue 5
    EXPECT_TRUE(media.Patterns().empty());
    EXPECT_TRUE(media.Texts().empty());
  }
}

TEST_F(PhraseTest, NextPhraseInstallsThePhraseDrawnBefore) {
  StartGame(1);
  const std::int32_t p = s.NextPhraseIndex;
  s.PhraseBonus = 321;
  s.PhraseMissDivisor = 4;
  s.TickCounter = 77;
  s.Clock = 5;
  s.RomajiBuffer = "x";
  Frame();
  EXPECT_EQ(s.Scene, scenePlay);
  EXPECT_EQ(s.RemainingReading, Cp932ToUtf16(PhraseTable[p]));
  EXPECT_EQ(s.NextReading, PhraseTable[s.NextPhraseIndex]);
  EXPECT_EQ(SetOf(s.NextPhraseIndex), 1);
  EXPECT_EQ(s.PhraseLine1 + s.PhraseLine2, PhraseTable[p - 1]);  // no set-1 text is cut short
  EXPECT_EQ(s.BonusShown, 321);
  EXPECT_EQ(s.PhraseBonus, 0);
  EXPECT_EQ(s.PhraseMissDivisor, 1);
  EXPECT_EQ(s.TickCounter, 0);
  EXPECT_EQ(s.Clock, 60000);
  EXPECT_EQ(s.RomajiBuffer, "");
  EXPECT_TRUE(media.Texts().empty());
  // Measured at the phrase size inside a text run.
  const auto widths = media.CallsNamed("TextWidth");
  ASSERT_EQ(widths.size(), 1u);
  EXPECT_EQ(widths[0].size, 40);
  EXPECT_EQ(widths[0].text, PhraseTable[p - 1]);
}

TEST_F(PhraseTest, SurvivalSetsFollowTheRoundsWithALagOfOne) {
  StartGame(3);
  std::vector<int> sets;
  for (int round = 1; round <= 7; ++round) {
    const std::int32_t p = s.NextPhraseIndex;
    Frame();  // scene 4 installs phrase p
    ASSERT_EQ(s.Scene, scenePlay);
    EXPECT_EQ(s.RemainingReading, Cp932ToUtf16(PhraseTable[p]));
    sets.push_back(SetOf(p));
    s.Round += 1;  // what the judge does when a phrase is completed
    s.Scene = sceneNextPhrase;
  }
  EXPECT_EQ(sets, (std::vector<int>{0, 0, 1, 2, 0, 1, 2}));
}

TEST_F(PhraseTest, LastRoundOfA30RoundGameHasNoPreview) {
  for (int mode = 0; mode < 4; ++mode) {
    s.Mode = mode;
    for (int round : {29, 30, 31}) {
      s.Round = round;
      Install(2 * (mode % 3) * PhrasesPerMode + 1);
      EXPECT_EQ(s.NextReading.empty(), round == 30 && mode < 3) << "mode " << mode << " round " << round;
    }
  }
}

struct SplitCase {
  const char* name;
  int mode;  // phrase size 50, 40 or 30
  int set;
  bool (*fits)(std::string_view);  // picks a display text from the set
  std::optional<int> forcedWidth;  // replaces the fake's width when set
  bool split;
};

class LineSplit : public PhraseTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LineSplit, SplitsOnlyWideTextsLongerThan28Bytes) {
  const SplitCase& c = GetParam();
  if (c.forcedWidth) media.widthOf = [w = *c.forcedWidth](std::string_view, int) { return w; };
  const auto index = FindPhrase(c.set, c.fits);
  ASSERT_TRUE(index) << "no display text of that shape in set " << c.set;
  const std::string text(PhraseTable[*index - 1]);
  s.Mode = c.mode;
  s.Round = 1;
  s.PhraseFontSize = 50 - 10 * c.mode;
  Install(*index);
  if (c.split) {
    EXPECT_EQ(s.PhraseLine1, text.substr(0, 28));
    EXPECT_EQ(s.PhraseLine2, text.substr(28, 20));
  } else {
    EXPECT_EQ(s.PhraseLine1, text);
    EXPECT_EQ(s.PhraseLine2, "");
  }
}

// Fake widths: bytes x 67 / 2 at size 50 (at most 18 bytes fit), x 53 / 2 at
// 40 (23 bytes fit) and x 40 / 2 at 30 (31 bytes fit).
INSTANTIATE_TEST_SUITE_P(
    Phrases, LineSplit,
    ::testing::Values(
        SplitCase{"NarrowStaysOnOneLine", 0, 0, [](std::string_view t) { return t.size() <= 18; }, std::nullopt, false},
        SplitCase{"WideButShortStaysWhole", 0, 1, [](std::string_view t) { return t.size() >= 19 && t.size() <= 28; },
                  std::nullopt, false},
        SplitCase{"WideAndLongGoesOnTwoLines", 2, 2, [](std::string_view t) { return t.size() > 31; }, std::nullopt,
                  true},
        SplitCase{"Exactly620StaysWhole", 2, 2, [](std::string_view t) { return t.size() > 28; }, 620, false},
        SplitCase{"Width621IsSplit", 2, 2, [](std::string_view t) { return t.size() > 28; }, 621, true},
        SplitCase{"Width621But28BytesStaysWhole", 2, 2, [](std::string_view t) { return t.size() <= 28; }, 621, false}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hk::test
