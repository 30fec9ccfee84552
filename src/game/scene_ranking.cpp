// The ranking board: one mode's ten best scores with grade and date,
// today's entries in red.
#include <string>

#include "data/phrases.h"
#include "game/game.h"
#include "game/scene_parts.h"
#include "text/cp932.h"

namespace hk {

namespace {

// Only this many leading characters of a record date take part in the today test; anything stored
// after them is ignored.
constexpr std::size_t kDateLength = 8;  // "yy/mm/dd"

}  // namespace

void Game::StepRanking() {
  GameState& s = state_;
  BounceMenuCharacter(s);
  // The pattern advances once every six bounce steps, so a counter of 13 shows pattern 2. The
  // picture is chosen by offsetting from the first character image by the mode.
  display_.DrawPattern(kFirstCharacterImage + s.Mode, 30, 250, s.BounceCounter / 6);
  display_.DrawPattern(kRankingCharacterImage, 550, 340, s.BounceCounter / 6);

  TextRun run(display_);
  static const std::string heading = Sjis("歴代ランキングベスト１０");
  static const std::string menuLine = Sjis("[←] MODE SELECT [→]");
  static const std::string columns = Sjis("順位 RANK   SCORE     日時");
  // The heading is drawn twice: first in blue, two pixels right of and below the second copy, so
  // it shows as a shadow.
  display_.SetTextStyle(28, clBlue);
  display_.DrawTextCentred(322, 12, heading);
  // The colour is picked anew on every step, and the mode name and menu line below reuse it.
  const Colour headingColour = 0x02000000 + static_cast<Colour>(rng_.Next(0xFFFFFF));
  display_.SetTextColour(headingColour);
  display_.DrawTextCentred(320, 10, heading);

  display_.SetTextStyle(20, headingColour);
  display_.DrawTextCentred(60, 190, ModeNames[s.Mode]);
  display_.DrawTextCentred(320, 55, menuLine);

  display_.SetTextStyle(18, clGray);
  display_.DrawText(120, 88, columns);

  const std::string today = FormatRecordDate(now_()).substr(0, kDateLength);
  for (int n = 1; n <= kPlaces; ++n) {
    // Rows sit 30 pixels apart, so place 1 is at y 110 and place 10 at y 380.
    const int y = 80 + 30 * n;
    const std::int32_t score = records_.HighScores[s.Mode][n - 1];
    const std::string& date = records_.HighScoreDates[s.Mode][n - 1];

    display_.SetTextStyle(28, clAqua);
    display_.DrawTextRight(170, y, std::to_string(n) + ".");
    display_.SetTextStyle(28, clFuchsia);
    display_.DrawText(175, y, RankGrade(score, s.Mode));

    const Colour colour = date.substr(0, kDateLength) == today ? clRed : clWhite;
    display_.SetTextStyle(28, colour);
    display_.DrawTextRight(340, y, std::to_string(score));
    display_.SetTextStyle(20, colour);
    display_.DrawText(360, y + 8, CutForDrawing(date));
  }

  // The prompt's colour is also picked anew on every step.
  display_.SetTextStyle(32, static_cast<Colour>(rng_.Next(0xFFFF)));
  display_.DrawTextCentred(320, 420, "Push Enter to return.");
}

}  // namespace hk
