// The score tables: defaults, insertion of a finished game, the check value
// and the date text of a record.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "records/records.h"
#include "settings.h"

namespace hk {
namespace {

// 15 August 2002, 21:07:30 UTC.
constexpr std::time_t kGameEnd = 1029445650;

// Forces TZ to UTC for each test so that local-time formatting gives fixed text, and restores the
// earlier TZ afterwards, or removes it if there was none.
class UtcTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes TZ.
    if (hadTz_) oldTz_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", oldTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

using RecordDate = UtcTime;

TEST_F(RecordDate, TwoDigitFieldsInLocalTime) {
  const std::pair<std::time_t, const char*> cases[] = {
      {kGameEnd, "02/08/15 21:07"},
      {946782245, "00/01/02 03:04"},  // 2000-01-02 03:04:05
      {946684799, "99/12/31 23:59"},  // the last second of 1999
      {0, "70/01/01 00:00"},
  };
  // Streaming t names the failing timestamp. The 0 case shows that the epoch prints with year 70.
  for (const auto& [t, text] : cases) EXPECT_EQ(FormatRecordDate(t), text) << t;
}

class HighScoreTable : public UtcTime {
 protected:
  void SetUp() override {
    UtcTime::SetUp();
    ApplyDefaultRecords(r_);
    // The distinct values 1000 to 1003 make it visible which modes' check values an insertion
    // replaces.
    for (int m = 0; m < kModeCount; ++m) r_.PassValues[m] = 1000 + m;
  }
  Records r_;
};

TEST_F(HighScoreTable, DefaultsFillTheFourTablesOnlyWhileModeTwosTenthDateIsEmpty) {
  Records r;
  r.PassValues[1] = 7;
  r.SubmitScores[2] = 8;
  r.PlayerName = "n";
  // Index kPlaces is the slot past the tenth place. The defaults leave it alone, as the check for
  // 55 below confirms.
  r.HighScores[0][kPlaces] = 55;
  ApplyDefaultRecords(r);
  for (int m = 0; m < kModeCount; ++m) {
    for (int p = 1; p <= kPlaces; ++p) {
      // The tenth default of mode 0 is 1 * 1 * 500 = 500, and the first default of mode 3 is 4 *
      // 10 * 500 = 20000.
      EXPECT_EQ(r.HighScores[m][p - 1], (m + 1) * (11 - p) * 500);
      EXPECT_EQ(r.HighScoreDates[m][p - 1], "00/01/01 00:00");
    }
  }
  EXPECT_EQ(r.HighScores[0][kPlaces], 55);
  EXPECT_EQ(r.PassValues[1], 7);
  EXPECT_EQ(r.SubmitScores[2], 8);
  EXPECT_EQ(r.PlayerName, "n");

  // A table read from the file stays through later display initialisations.
  Records read;
  read.HighScores[0][0] = 42;
  // A non-empty tenth date in mode index 2 stops ApplyDefaultRecords from filling anything, so
  // mode 1 keeps its zero.
  read.HighScoreDates[2][9] = "02/08/15 21:07";
  ApplyDefaultRecords(read);
  EXPECT_EQ(read.HighScores[0][0], 42);
  EXPECT_EQ(read.HighScores[1][0], 0);
}

TEST_F(HighScoreTable, AScoreEqualToTheTenthEntersNowhere) {
  const Records before = r_;
  // 500 only equals the tenth default of mode 0, and a return of 0 means no place was taken.
  EXPECT_EQ(InsertHighScore(r_, 0, 500, kGameEnd), 0);
  for (int p = 0; p < kPlaces; ++p) {
    EXPECT_EQ(r_.HighScores[0][p], before.HighScores[0][p]);
    EXPECT_EQ(r_.HighScoreDates[0][p], before.HighScoreDates[0][p]);
  }
}

TEST_F(HighScoreTable, OneMoreThanTheTenthTakesPlaceTenAndPushesTheOldTenthOff) {
  // Mode 1's tenth default is 2 * 1 * 500 = 1000. The displaced 1000 moves into the extra slot at
  // index kPlaces.
  EXPECT_EQ(InsertHighScore(r_, 1, 1001, kGameEnd), 10);
  EXPECT_EQ(r_.HighScores[1][8], 2000);
  EXPECT_EQ(r_.HighScores[1][9], 1001);
  EXPECT_EQ(r_.HighScoreDates[1][9], "02/08/15 21:07");
  EXPECT_EQ(r_.HighScores[1][10], 1000);
  EXPECT_EQ(r_.HighScoreDates[1][10], "00/01/01 00:00");
  // The check value is not renewed here. 1001 is the fixture's own value, which happens to equal
  // the score.
  EXPECT_EQ(r_.PassValues[1], 1001);
}

TEST_F(HighScoreTable, AScoreEqualToTheFirstGoesBelowIt) {
  // The defaults of mode 2 are 15000 down to 1500. A tie ranks after the older entry, so the new
  // score lands in index 1 and every entry below shifts down one.
  EXPECT_EQ(InsertHighScore(r_, 2, 15000, kGameEnd), 2);
  const std::int32_t expected[] = {15000, 15000, 13500, 12000, 10500, 9000, 7500, 6000, 4500, 3000, 1500};
  for (int p = 0; p <= kPlaces; ++p) EXPECT_EQ(r_.HighScores[2][p], expected[p]) << "slot " << p;
  EXPECT_EQ(r_.HighScoreDates[2][0], "00/01/01 00:00");
  EXPECT_EQ(r_.HighScoreDates[2][1], "02/08/15 21:07");
  EXPECT_EQ(r_.HighScoreDates[2][2], "00/01/01 00:00");
  EXPECT_EQ(r_.PassValues[2], 1002);
}

TEST_F(HighScoreTable, ANewBestTakesPlaceOneAndRenewsOnlyItsModesCheckValue) {
  // Mode 3's best default is 20000, and its ninth entry of 4000 is shifted to index 9.
  EXPECT_EQ(InsertHighScore(r_, 3, 20001, kGameEnd), 1);
  EXPECT_EQ(r_.HighScores[3][0], 20001);
  EXPECT_EQ(r_.HighScores[3][1], 20000);
  EXPECT_EQ(r_.HighScores[3][9], 4000);
  EXPECT_EQ(r_.PassValues[3], PassCode(20001, 3));
  EXPECT_NE(r_.PassValues[3], 1003);
  for (int m = 0; m < 3; ++m) EXPECT_EQ(r_.PassValues[m], 1000 + m);

  // A second best before sending: only the latest one matches its check value.
  EXPECT_EQ(InsertHighScore(r_, 3, 25000, kGameEnd + 60), 1);
  EXPECT_EQ(r_.PassValues[3], PassCode(25000, 3));
  EXPECT_NE(PassCode(20001, 3), r_.PassValues[3]);
  // 21:07:30 plus 60 seconds is 21:08:30, and the minute shows as 08.
  EXPECT_EQ(r_.HighScoreDates[3][0], "02/08/15 21:08");
}

TEST_F(HighScoreTable, ZeroEntersNoDefaultTable) {
  // Every default is at least 500, so a score of 0 can never rank.
  for (int m = 0; m < kModeCount; ++m) EXPECT_EQ(InsertHighScore(r_, m, 0, kGameEnd), 0) << m;
}

TEST(PassCode, KnownValuesForTheDefaultModuli) {
  if (settings::kPassCodeModulus1 != 9973 || settings::kPassCodeModulus2 != 9967 ||
      settings::kPassCodeModulus3 != 9949) {
    // The expected codes below only hold for these three moduli.
    GTEST_SKIP() << "built with other moduli";
  }
  struct Case {
    std::int32_t score, mode, code;
  };
  const Case cases[] = {
      {0, 0, 0},         {0, 3, 9},          {9973, 1, 7},     {9972, 0, 115},
      {10000, 2, 1015},  {123456, 1, 2857},  {-1, 0, 1},       {-1, 3, 4},
      {-10000, 0, 891},  {-9972, 3, 40},     {-9973, 3, -9},   {-123456, 2, 9811},
      {INT32_MAX, 3, 9375}, {INT32_MIN, 0, 6617}, {INT32_MIN, 3, 2495},
  };
  for (const Case& c : cases) EXPECT_EQ(PassCode(c.score, c.mode), c.code) << c.score << " mode " << c.mode;
}

TEST(PassCode, StaysWithinFourDigitsForExtremeScores) {
  for (std::int32_t score : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX}) {
    for (int mode = 0; mode < kModeCount; ++mode) {
      const std::int32_t code = PassCode(score, mode);
      // The bound checks that no score, including INT32_MIN, drives a code to or beyond the third
      // modulus in either sign.
      EXPECT_LT(std::abs(code), settings::kPassCodeModulus3) << score << " mode " << mode;
    }
  }
}

}  // namespace
}  // namespace hk
