// The play scene: character, tick, both phrase clocks, the time-out and its
// single recording, the play and game-over displays, and a whole typed game.
#include <string>
#include <utility>

#include "data/phrases.h"
#include "game_fixture.h"

namespace hk::test {
namespace {

constexpr std::time_t kNow = 1797501600;  // 2026-12-17 10:00 UTC

// Every play test starts from the default record tables. The game's clock is pinned to kNow, so a
// recorded date can be compared with FormatRecordDate(kNow).
class PlayTest : public GameTest {
 protected:
  PlayTest() {
    ApplyDefaultRecords(records);
    game.SetNow([] { return kNow; });
  }
  // Puts the game straight into the typing phase of the play scene, with no title or phrase scene
  // first. The phrase size and bounce step are fixed, so drawn sizes and the character's movement
  // do not depend on earlier state.
  void Playing(int mode, int round, std::int32_t clock) {
    s.Scene = scenePlay;
    s.PlayPhase = phaseTyping;
    s.Mode = mode;
    s.Round = round;
    s.Clock = clock;
    s.PhraseFontSize = 30;
    s.BounceStep = 1;
  }
  // Adds a failure unless exactly one drawn text equals utf8. When none is found it returns a
  // default TextDraw, so the caller's checks fail instead of reading past an empty vector.
  TextDraw Only(std::string_view utf8) {
    const auto found = media.TextsEqual(utf8);
    EXPECT_EQ(found.size(), 1u) << utf8;
    return found.empty() ? TextDraw{} : found[0];
  }
};

// One frame of lag milliseconds, in the given mode and round, takes loss from the phrase clock.
struct ClockCase {
  int mode;
  int round;
  int lag;
  std::int32_t loss;
};

class PhraseClock : public PlayTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(PhraseClock, LosesItsShareOfTheFrame) {
  const ClockCase& c = GetParam();
  Playing(c.mode, c.round, 50000);
  Frame(c.lag);
  EXPECT_EQ(s.Clock, 50000 - c.loss);
  EXPECT_EQ(s.PlayPhase, phaseTyping);
}

// Loss is a rate times the lag, divided by 3 with the remainder dropped. In modes 0 to 2 the rate
// in these cases is the round: round 7 with lag 17 gives 119, div 3 = 39. In mode 3 the rate is 20
// at round 1 and 21 at round 4.
INSTANTIATE_TEST_SUITE_P(Rules, PhraseClock,
                         ::testing::Values(ClockCase{0, 1, 16, 5}, ClockCase{1, 30, 16, 160},
                                           ClockCase{2, 1, 2, 0},  // 2 x 1 div 3
                                           ClockCase{0, 2, 1, 0}, ClockCase{2, 7, 17, 39},
                                           ClockCase{3, 1, 16, 106},                            // 20 x 16 div 3
                                           ClockCase{3, 3, 16, 106}, ClockCase{3, 4, 16, 112},  // 21 x 16 div 3
                                           ClockCase{3, 7, 16, 117}, ClockCase{3, 31, 1, 10}));

// Ticks come every 120 / round + 1 frames. Round 1 gives 121, so 250 frames hold 2 ticks. Round 30
// gives 5, so they hold 50 ticks. Sound item 8 is the tick's cue 9.
TEST_F(PlayTest, TickComesEvery121stFrameInRoundOneAndEvery5thInRound30) {
  for (int round : {1, 30}) {
    Playing(0, round, 60000);
    s.TickCounter = 0;
    std::vector<int> tickFrames;
    for (int frame = 1; frame <= 250; ++frame) {
      Frame(1);
      for (int item : media.Sounds()) {
        EXPECT_EQ(item, 8);
        tickFrames.push_back(frame);
      }
    }
    const int every = 120 / round + 1;
    ASSERT_FALSE(tickFrames.empty());
    EXPECT_EQ(tickFrames[0], every) << "round " << round;
    EXPECT_EQ(static_cast<int>(tickFrames.size()), 250 / every) << "round " << round;
  }
}

// While the media is not ready and cue 3 is pending, the tick counter still counts every frame.
// The pending cue is never replaced by the tick's.
TEST_F(PlayTest, TickWaitsWhileAnotherCueIsPending) {
  Playing(0, 1, 60000);
  media.soundReady = false;
  s.SoundCue = 3;
  for (int i = 0; i < 200; ++i) Frame(1);
  EXPECT_EQ(s.SoundCue, 3);
  EXPECT_EQ(s.TickCounter, 200);
}

// A 16 ms frame at round 3 takes 3 x 16 div 3 = 16 from a clock of 4. The clock stops at 0 and the
// game ends in that frame.
TEST_F(PlayTest, TimeOutRecordsTheGameExactlyOnce) {
  Playing(0, 3, 4);
  s.Score = 4700;       // between places 1 (5000) and 2 (4500) of the default table
  s.TickCounter = 120;  // the tick is due in this very frame
  // A second place leaves the mode's pass value as it was. Only the all-clear game below, which
  // takes first place, checks a rewritten pass value.
  const std::int32_t passBefore = records.PassValues[0] = 77;
  Frame(16);
  EXPECT_EQ(s.Clock, 0);
  EXPECT_EQ(s.PlayPhase, phaseGameOver);
  EXPECT_EQ(media.Sounds(), std::vector<int>{3});  // the tick's cue 9 gave way to cue 4
  EXPECT_EQ(s.NewRankPosition, 2);
  EXPECT_EQ(records.HighScores[0][1], 4700);
  EXPECT_EQ(records.HighScoreDates[0][1], FormatRecordDate(kNow));
  EXPECT_EQ(records.HighScores[0][2], 4500);
  EXPECT_EQ(records.PassValues[0], passBefore);
  EXPECT_TRUE(media.CallsNamed("FillRoundRect").empty());  // no time bar once the game is over
  EXPECT_TRUE(media.HasText("HEBI OVER"));
  EXPECT_EQ(Only("Round : 3").y, 48);
  EXPECT_EQ(Only("歴代 2位 High Score!").y, 280);

  // Later frames of the game-over phase neither enter the score again nor play any cue. The table
  // below the new place stays shifted down by one.
  for (int i = 0; i < 3; ++i) Frame(16);
  EXPECT_EQ(records.HighScores[0][1], 4700);
  EXPECT_EQ(records.HighScores[0][2], 4500);  // not entered a second time
  EXPECT_EQ(records.HighScores[0][3], 4000);
  EXPECT_EQ(s.NewRankPosition, 2);
  EXPECT_TRUE(media.Sounds().empty());
}

// A clock already below zero is set to 0 and ends the game, even though this frame takes 1 x 1 div
// 3 = 0. With a score of 0 no place is won, so no place line is drawn.
TEST_F(PlayTest, MissPenaltyBelowZeroEndsTheGameAtTheNextFrame) {
  Playing(1, 1, -5);
  Frame(1);  // subtracts nothing
  EXPECT_EQ(s.Clock, 0);
  EXPECT_EQ(s.PlayPhase, phaseGameOver);
  EXPECT_EQ(s.NewRankPosition, 0);  // score 0 enters nowhere
  EXPECT_FALSE(media.HasText("歴代 0位 High Score!"));
  const TextDraw pass = Only("Pass: " + std::to_string(PassCode(0, 1)));
  EXPECT_EQ(pass.x + pass.width / 2, 320);
  EXPECT_EQ(pass.y, 320);
}

// Holding Alt with Up while the phase is phaseEnded must not record the score. First place keeps
// the default 5000.
TEST_F(PlayTest, AltUpBeforeTheEndFrameRecordsNothing) {
  Playing(0, 5, 60000);
  s.Score = 99999;
  s.PlayPhase = phaseEnded;
  KeyDown(VK_UP, true);
  Frame();
  EXPECT_EQ(records.HighScores[0][0], 5000);
}

// Round 4 at lag 1 takes 4 div 3 = 1 from the clock, leaving 59999 for the time bar below.
TEST_F(PlayTest, PlayDisplay) {
  Playing(2, 4, 60000);
  s.Score = 31234;
  s.PhraseLine1 = Sjis("一行目の表示");
  s.PhraseLine2 = Sjis("二行目");
  s.RemainingReading = u"いちぎょうめ";
  s.NextReading = Sjis("つぎ");
  s.RomajiBuffer = "ky";
  s.BonusShown = 0;
  s.BounceCounter = 0;
  Frame(1);  // 1 x 4 div 3: the clock loses 1

  EXPECT_EQ(media.Patterns(), (std::vector<PatternDraw>{{4, 10, 380, 0}}));
  EXPECT_EQ(s.BounceCounter, 4);  // the character moves Round steps a frame

  // The grade and the score are each drawn twice: a silver shadow one pixel right of and below the
  // coloured text.
  const TextDraw score = Only("SCORE");
  EXPECT_EQ(score.x, 330);
  EXPECT_EQ(score.size, 30);
  EXPECT_EQ(Only("RANK").y, 63);
  const auto grade = media.TextsEqual("E0");  // 31234 on the 上級 ladder
  ASSERT_EQ(grade.size(), 2u);
  EXPECT_EQ(grade[0].colour, clSilver);
  EXPECT_EQ(grade[1].colour, clBlue);
  EXPECT_EQ(std::pair(grade[0].x, grade[0].y), std::pair(578, 51));
  EXPECT_EQ(std::pair(grade[1].x, grade[1].y), std::pair(577, 50));
  const auto points = media.TextsEqual("31234");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].colour, clSilver);
  EXPECT_EQ(std::pair(points[0].x + points[0].width, points[0].y), std::pair(641, 1));
  EXPECT_EQ(std::pair(points[1].x + points[1].width, points[1].y), std::pair(640, 0));
  EXPECT_EQ(points[1].colour, clRed);
  EXPECT_EQ(points[1].size, 40);
  EXPECT_EQ(Only("上級").colour, clAqua);
  EXPECT_EQ(Only("Round : 4").colour, clYellow);

  const auto line1 = media.TextsEqual("一行目の表示");
  const auto line2 = media.TextsEqual("二行目");
  ASSERT_EQ(line1.size(), 2u);
  ASSERT_EQ(line2.size(), 2u);
  EXPECT_EQ(line1[0].colour, clBlue);
  EXPECT_EQ(line1[0].x + line1[0].width / 2, 322);
  EXPECT_EQ(line1[0].y, 122);
  EXPECT_EQ(line1[1].colour, clAqua);
  EXPECT_EQ(line1[1].x + line1[1].width / 2, 320);
  EXPECT_EQ(line2[0].x, line1[0].x);  // line 2 starts at line 1's left edge
  EXPECT_EQ(line2[0].y, 172);
  EXPECT_EQ(line2[1].x, line1[1].x);
  EXPECT_EQ(line2[1].y, 170);
  EXPECT_EQ(line2[1].size, 30);

  // The next reading follows the remaining one after a 20-pixel gap, drawn in gray.
  const TextDraw reading = Only("いちぎょうめ");
  EXPECT_EQ(reading.x, 40);
  EXPECT_EQ(reading.colour, clWhite);
  const TextDraw next = Only("つぎ");
  EXPECT_EQ(next.x, 60 + reading.width);
  EXPECT_EQ(next.colour, clGray);
  EXPECT_EQ(Only("ky").y, 290);
  const TextDraw bonus = Only("0");
  EXPECT_EQ(bonus.x + bonus.width / 2, 320);
  EXPECT_EQ(bonus.y, 400);

  // The white frame is two pixels larger than the bar on every side. The bar's width is the clock
  // scaled to 480 pixels: 59999 gives 480.
  const auto bars = media.CallsNamed("FillRoundRect");
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].args, (std::vector<std::int64_t>{138, 358, 142 + 480, 382, 20, 20, clWhite}));
  EXPECT_EQ(bars[1].args, (std::vector<std::int64_t>{140, 360, 140 + 480, 380, 20, 20, 0x02000000 + 59999}));
  EXPECT_EQ(media.Names()[media.Names().size() - 2], "EndText");  // the bars close the run
}

TEST_F(PlayTest, TimeBarWidthRoundsToNearest) {
  const std::pair<std::int32_t, std::int64_t> cases[] = {{62, 0}, {63, 1}, {7312, 58}, {7313, 59}, {0, 0}};
  for (const auto& [clock, w] : cases) {
    Playing(0, 1, clock);
    Frame(1);
    const auto bars = media.CallsNamed("FillRoundRect");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].args[2], 140 + w) << clock;
    EXPECT_EQ(bars[0].args[2], 142 + w) << clock;
  }
}

// The expected colours replay the seeded Random in the order the display draws them: the banner
// shadow, the banner top, then the prompt.
TEST_F(PlayTest, GameOverDisplay) {
  Playing(0, 9, 60000);
  s.PlayPhase = phaseGameOver;
  s.Score = 1234;
  s.NewRankPosition = 10;
  s.BonusMessage = Sjis("ボーナス");
  Random expected;
  expected.Seed(kSeed);
  const Colour shadow = static_cast<Colour>(expected.Next(0xFFFFFF));
  const Colour top = static_cast<Colour>(expected.Next(0xFFFF));
  const Colour prompt = static_cast<Colour>(expected.Next(255)) * 65535;
  Frame();

  const auto banner = media.TextsEqual("HEBI OVER");
  ASSERT_EQ(banner.size(), 5u);
  // Four shadow copies sit 4 pixels out diagonally from the banner centre at (320, 120), and the
  // top copy is drawn last on the centre.
  const int centres[5][2] = {{316, 116}, {324, 116}, {316, 124}, {324, 124}, {320, 120}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(banner[i].x + banner[i].width / 2, centres[i][0]);
    EXPECT_EQ(banner[i].y, centres[i][1]);
    EXPECT_EQ(banner[i].size, 64);
    EXPECT_EQ(banner[i].colour, i < 4 ? shadow : top);
  }
  const TextDraw challenge = Only("ｽｺｱとPassをﾒﾓしてｲﾝﾀｰﾈｯﾄﾗﾝｷﾝｸﾞにﾁｬﾚﾝｼﾞ！");
  EXPECT_EQ(challenge.x, 100);
  EXPECT_EQ(challenge.y, 366);
  EXPECT_EQ(challenge.size, 20);
  const TextDraw page = Only("http://example.org/hk/");
  EXPECT_EQ(page.x, 100);
  EXPECT_EQ(page.y, 390);
  const TextDraw enter = Only("Push Enter Key!");
  EXPECT_EQ(enter.colour, prompt);
  EXPECT_EQ(std::pair(enter.x + enter.width / 2, enter.y), std::pair(320, 420));
  EXPECT_EQ(enter.size, 32);
  const TextDraw bonus = Only("ボーナス");
  EXPECT_EQ(std::pair(bonus.x + bonus.width / 2, bonus.y), std::pair(320, 220));
  EXPECT_EQ(std::pair(bonus.size, bonus.colour), std::pair(40, clRed));
  const TextDraw place = Only("歴代 10位 High Score!");
  EXPECT_EQ(std::pair(place.x + place.width / 2, place.y), std::pair(320, 280));
  EXPECT_EQ(std::pair(place.size, place.colour), std::pair(32, clRed));
  const TextDraw pass = Only("Pass: " + std::to_string(PassCode(1234, 0)));
  EXPECT_EQ(std::pair(pass.size, pass.colour), std::pair(32, clWhite));
  EXPECT_TRUE(media.CallsNamed("FillRoundRect").empty());
  EXPECT_FALSE(media.HasText("ALL CLEAR!"));
}

// The romaji that types one reading character from an empty buffer, using
// single-kana spellings only ("ki", "xya" for きゃ; "nn" for ん).
std::string Romaji(char16_t c) {
  // Indexed by code point from U+3041 to U+3093, one spelling per kana. An empty entry makes the
  // typing test fail as untypable.
  static const char* const kHiragana[] = {
      "xa",  "a",  "xi",  "i",  "xu", "u",  "xe", "e",  "xo", "o",   "ka", "ga", "ki", "gi", "ku", "gu",  "ke",
      "ge",  "ko", "go",  "sa", "za", "si", "zi", "su", "zu", "se",  "ze", "so", "zo", "ta", "da", "ti",  "di",
      "xtu", "tu", "du",  "te", "de", "to", "do", "na", "ni", "nu",  "ne", "no", "ha", "ba", "pa", "hi",  "bi",
      "pi",  "hu", "bu",  "pu", "he", "be", "pe", "ho", "bo", "po",  "ma", "mi", "mu", "me", "mo", "xya", "ya",
      "xyu", "yu", "xyo", "yo", "ra", "ri", "ru", "re", "ro", "xwo", "wa", "",   "",   "wo", "nn"};
  static_assert(std::size(kHiragana) == 0x3093 - 0x3041 + 1);
  if (c >= 0x3041 && c <= 0x3093) return kHiragana[c - 0x3041];
  switch (c) {
    case u'ヴ':
      return "vu";
    case u'ー':
      return "-";
    case u'～':
      return "~";
    case u'、':
      return ",";
    case u'。':
      return ".";
    default:
      break;
  }
  // Capital letters are typed in lower case, and other ASCII characters as themselves.
  if (c >= u'A' && c <= u'Z') return std::string(1, static_cast<char>(c - u'A' + 'a'));
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  return "";
}

// Plays a whole mode-0 game by typing each reading character's romaji. A single Tab is the game's
// only miss.
TEST_F(PlayTest, ThirtyPhrasesTypedToAllClear) {
  OnTitle(0);
  KeyDown(VK_SPACE);
  Frame();  // game start
  Frame();  // first phrase
  ASSERT_EQ(s.Scene, scenePlay);
  Type("\t");  // one miss in the whole game
  for (int round = 1; round <= 30; ++round) {
    ASSERT_EQ(s.Round, round);
    const std::u16string reading = s.RemainingReading;
    for (char16_t c : reading) {
      const std::string keys = Romaji(c);
      ASSERT_FALSE(keys.empty()) << "untypable reading character " << int(c);
      Type(keys);
    }
    ASSERT_TRUE(s.RemainingReading.empty()) << "round " << round;
    ASSERT_EQ(s.Scene, sceneNextPhrase);
    // Sound item 1 is cue 2, queued by the completing key and played in the following frame.
    Frame(1);  // the next phrase; the completing key's cue 2 plays here
    EXPECT_EQ(media.Sounds(), std::vector<int>{1});
  }
  EXPECT_EQ(s.Round, 31);
  EXPECT_EQ(s.MissCount, 1);
  // With Round at 31 the play scene ends the game as all clear. It plays cue 4 (item 3), shows the
  // bonus and enters the score in first place together with its pass code.
  Frame(1);  // the play scene records the finished game
  EXPECT_EQ(media.Sounds(), std::vector<int>{3});
  EXPECT_EQ(s.PlayPhase, phaseGameOver);
  EXPECT_TRUE(media.HasText("ALL CLEAR!"));
  const TextDraw bonus = Only("HB BONUS : 9000");
  EXPECT_EQ(bonus.colour, clRed);
  EXPECT_EQ(bonus.y, 220);
  EXPECT_EQ(s.NewRankPosition, 1);
  EXPECT_EQ(records.HighScores[0][0], s.Score);
  EXPECT_EQ(records.PassValues[0], PassCode(s.Score, 0));
  EXPECT_TRUE(media.HasText("歴代 1位 High Score!"));
  EXPECT_TRUE(media.HasText("Pass: " + std::to_string(PassCode(s.Score, 0))));

  // Enter on the game-over screen goes back to the logo, and the mode stays as it was.
  KeyDown(VK_RETURN);
  EXPECT_EQ(s.Scene, sceneLogoStart);
  EXPECT_EQ(s.Mode, 0);
}

}  // namespace
}  // namespace hk::test
