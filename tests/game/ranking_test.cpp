// The ranking board: the shown mode's table, grades on its own ladder and
// today's rows in red.
#include <cstdlib>
#include <ctime>

#include "game_fixture.h"

namespace hk::test {
namespace {

constexpr std::time_t kNow = 1797501600;  // 2026-12-17 10:00 UTC

// TZ is forced to UTC, so kNow's local date matches the date strings the tests treat as today. The
// previous value is saved to be put back in TearDown.
class RankingTest : public GameTest {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz) savedTz_ = tz;
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
    game.SetNow([] { return kNow; });
    ApplyDefaultRecords(records);
    s.Scene = sceneRanking;
    s.BounceCounter = 0;
    s.BounceStep = 1;
  }
  // The saved zone is restored, or TZ is removed if it was unset. tzset then runs again so later
  // tests see the original zone.
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", savedTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    GameTest::TearDown();
  }

 private:
  bool hadTz_ = false;
  std::string savedTz_;
};

// Only the shown mode's table is checked against today. A date shorter than a full day, like
// "26/12/1", stays white. A day without a time still counts as today.
TEST_F(RankingTest, TodaysRowsAreRed) {
  s.Mode = 1;
  records.HighScoreDates[1][0] = "26/12/17 09:59";  // today
  records.HighScoreDates[1][1] = "26/12/16 23:59";  // yesterday
  records.HighScoreDates[1][2] = "26/12/1";         // shorter than a date
  records.HighScoreDates[1][3] = "26/12/17";        // today, no time
  records.HighScoreDates[1][9] = "26/12/17 00:00";
  records.HighScoreDates[0][4] = "26/12/17 08:00";  // today, but another mode's table
  Frame();
  const bool red[10] = {true, false, false, true, false, false, false, false, false, true};
  // Place n is drawn at y = 80 + 30n, so place 1 is at 110. Its date sits 8 pixels lower at x 360,
  // and its score is right-aligned at 340.
  for (int n = 1; n <= 10; ++n) {
    const int y = 80 + 30 * n;
    const Colour want = red[n - 1] ? clRed : clWhite;
    const std::string score = std::to_string(records.HighScores[1][n - 1]);
    const auto scores = media.TextsEqual(score);
    ASSERT_EQ(scores.size(), 1u) << score;
    EXPECT_EQ(scores[0].colour, want) << "place " << n;
    EXPECT_EQ(scores[0].x + scores[0].width, 340);
    EXPECT_EQ(scores[0].y, y);
    EXPECT_EQ(scores[0].size, 28);

    std::vector<TextDraw> dates;
    for (const TextDraw& t : media.Texts())
      if (t.x == 360 && t.y == y + 8) dates.push_back(t);
    ASSERT_EQ(dates.size(), 1u) << "place " << n;
    EXPECT_EQ(dates[0].raw, records.HighScoreDates[1][n - 1]);
    EXPECT_EQ(dates[0].colour, want) << "place " << n;
    EXPECT_EQ(dates[0].size, 20);

    const auto place = media.TextsEqual(std::to_string(n) + ".");
    ASSERT_EQ(place.size(), 1u);
    EXPECT_EQ(place[0].x + place[0].width, 170);  // right-aligned, also for 10.
    EXPECT_EQ(place[0].colour, clAqua);
  }
}

// The same top score of 15000 gives D0 on mode 0's ladder and E2 on mode 3's. The first pattern's
// number follows the mode, and both animate at BounceCounter / 6.
TEST_F(RankingTest, GradesUseTheShownModesLadder) {
  for (int mode : {0, 3}) {
    records.HighScores[mode][0] = 15000;
    s.Mode = mode;
    Frame();
    bool found = false;
    for (const TextDraw& t : media.Texts()) {
      if (t.x == 175 && t.y == 110) {
        EXPECT_EQ(t.text, mode == 0 ? "D0" : "E2");
        EXPECT_EQ(t.colour, clFuchsia);
        found = true;
      }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(media.Patterns(),
              (std::vector<PatternDraw>{{mode + 2, 30, 250, s.BounceCounter / 6}, {6, 550, 340, s.BounceCounter / 6}}));
  }
}

// The heading colour is 0x02000000 plus the first seeded draw, and the return prompt's colour is
// the second draw. The heading's blue shadow sits 2 pixels right and down.
TEST_F(RankingTest, HeadingAndPromptFlicker) {
  s.Mode = 2;
  Random expected;
  expected.Seed(kSeed);
  const Colour heading = 0x02000000 + static_cast<Colour>(expected.Next(0xFFFFFF));
  const Colour prompt = static_cast<Colour>(expected.Next(0xFFFF));
  Frame();
  const auto title = media.TextsEqual("歴代ランキングベスト１０");
  ASSERT_EQ(title.size(), 2u);
  EXPECT_EQ(title[0].colour, clBlue);
  EXPECT_EQ(title[0].x + title[0].width / 2, 322);
  EXPECT_EQ(title[0].y, 12);
  EXPECT_EQ(title[1].colour, heading);
  EXPECT_EQ(title[1].x + title[1].width / 2, 320);
  EXPECT_EQ(title[1].y, 10);

  const auto name = media.TextsEqual("上級");
  ASSERT_EQ(name.size(), 1u);
  EXPECT_EQ(name[0].colour, heading);
  EXPECT_EQ(name[0].size, 20);
  EXPECT_EQ(name[0].x + name[0].width / 2, 60);
  EXPECT_EQ(name[0].y, 190);
  const auto menu = media.TextsEqual("[←] MODE SELECT [→]");
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].colour, heading);
  EXPECT_EQ(menu[0].y, 55);

  const auto columns = media.TextsEqual("順位 RANK   SCORE     日時");
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0].colour, clGray);
  EXPECT_EQ(columns[0].size, 18);
  EXPECT_EQ(columns[0].x, 120);

  const auto back = media.TextsEqual("Push Enter to return.");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].colour, prompt);
  EXPECT_EQ(back[0].size, 32);
  EXPECT_EQ(back[0].y, 420);
}

// A drawn date is cut to at most 256 bytes. The kana date has 9 single bytes and then 2 bytes per
// kana, so the cut keeps 123 kana (255 bytes) rather than half of the 124th. Only the drawn copy
// is cut.
TEST_F(RankingTest, AnOverlongDateIsCutForDrawingOnly) {
  s.Mode = 0;
  const std::string megabyte = "26/12/17 09:59" + std::string(1 << 20, '9');
  std::string kana = "26/12/16 ";
  for (int i = 0; i < 200; ++i) kana += Sjis("あ");
  records.HighScoreDates[0][0] = megabyte;
  records.HighScoreDates[0][1] = kana;
  Frame();
  std::vector<TextDraw> dates;
  for (const TextDraw& t : media.Texts())
    if (t.x == 360) dates.push_back(t);
  ASSERT_EQ(dates.size(), 10u);
  EXPECT_EQ(dates[0].raw, megabyte.substr(0, 256));
  EXPECT_EQ(dates[0].colour, clRed);  // still today's
  EXPECT_EQ(dates[1].raw, kana.substr(0, 9 + 2 * 123));  // no half of a double-byte character
  EXPECT_EQ(dates[2].raw, "00/01/01 00:00");
  EXPECT_EQ(records.HighScoreDates[0][0], megabyte);  // the record itself keeps every byte
}

// Three frames of the board leave every score and date of every mode unchanged, up to index
// kPlaces, and the scene stays on the ranking.
TEST_F(RankingTest, BoardOnlyReadsTheRecords) {
  s.Mode = 3;
  const Records before = records;
  for (int i = 0; i < 3; ++i) Frame();
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 0; p <= kPlaces; ++p) {
      EXPECT_EQ(records.HighScores[m][p], before.HighScores[m][p]);
      EXPECT_EQ(records.HighScoreDates[m][p], before.HighScoreDates[m][p]);
    }
  }
  EXPECT_EQ(s.Scene, sceneRanking);
}

}  // namespace
}  // namespace hk::test
