// The attract sequence: arming the logo, the flying logo with its credit
// line, and the title screen with the mode menu.
#include <algorithm>

#include "data/phrases.h"
#include "game/game.h"
#include "game/scene_parts.h"
#include "text/cp932.h"
#include "typing/judge.h"

namespace hk {

namespace {

// 11 spokes of 11 copies give 121 logo draws per frame.
constexpr int kLogoSpokes = 11;
constexpr int kLogoCopiesPerSpoke = 11;
constexpr int kTitlePassLength = 316;  // title clock of one pass: still up to 60, then one whole turn
// Passes run at title speeds 1 to 20; speed 21 returns to the logo.
constexpr int kTitlePasses = 20;

}  // namespace

void Game::StepLogoStart() {
  // The clock counts down from 256. The logo copies gather at the centre as it nears 0.
  state_.Clock = 256;
  state_.LogoSoundPending = true;
  state_.Scene = sceneLogo;
}

void Game::StepLogo(std::int32_t lagCount) {
  GameState& s = state_;
  for (int k = 0; k < kLogoSpokes; ++k) {
    for (int i = 1; i <= kLogoCopiesPerSpoke; ++i) {
      // At Clock 256, spoke 2 gets angle 768, and copy 3 gets distance 768. Once Clock is 0 or
      // below, every distance is 0 and all copies lie on 245,224.
      const int angle = s.Clock + std::max(k * s.Clock, 0);
      const int distance = std::max(i * s.Clock, 0);
      display_.DrawPattern(kLogoImage, 245 + RoundHalfEven(TurnSin(angle) * distance),
                           224 + RoundHalfEven(TurnCos(angle) * distance), 0);
    }
  }
  // Integer division: a lagCount below 10 leaves the clock unchanged this frame.
  s.Clock -= lagCount / 10;
  // LogoSoundPending makes cue 6 fire only on the first frame below zero.
  if (s.Clock < 0 && s.LogoSoundPending) {
    s.SoundCue = 6;
    s.LogoSoundPending = false;
  }
  if (s.Clock < 0) {
    TextRun run(display_);
    display_.SetTextStyle(18, clYellow);
    display_.DrawTextCentred(320, 260, texts_.CreditText);
  }
  // From 256 the clock travels 457 units before the title appears.
  if (s.Clock < -200) {
    s.Scene = sceneTitle;
    s.Clock = 0;
    s.TitleSpeed = 1;
    s.SoundCue = 7;
    s.BounceCounter = 0;
    s.BounceStep = 1;
  }
}

void Game::StepTitle() {
  GameState& s = state_;
  BounceMenuCharacter(s);
  s.Clock += s.TitleSpeed;
  // At speed 1 a pass takes 317 frames; at speed 20, about 16.
  if (s.Clock > kTitlePassLength) {
    s.Clock = 0;
    s.TitleSpeed += 1;
    if (s.TitleSpeed > kTitlePasses) s.Scene = sceneLogoStart;
  }

  // The angle stays 0 while the clock is up to 60, then it grows with the clock.
  display_.DrawPatternRotated(kTitleImage, 320, 100, 400, 200, 0, 0.5, 0.5, std::max(s.Clock - 60, 0));
  // BounceCounter stays within 0..29, so the pattern is 0..4.
  display_.DrawPattern(kFirstCharacterImage + s.Mode, 240, 270, s.BounceCounter / 6);

  TextRun run(display_);
  static const std::string keysLine = Sjis("[Alt]+[F8] ﾌﾙｽｸﾘｰﾝ切替 : [Alt]+[F9] ﾗﾝｷﾝｸﾞ申請");
  static const std::string escLine = Sjis("[Esc] 終了");
  static const std::string menuLine = Sjis("[←] MODE SELECT [→]");
  display_.SetTextStyle(18, clWhite);
  display_.DrawTextCentred(320, 380, keysLine);
  // The Esc line starts at the left edge of the centred keys line.
  display_.DrawText(320 - display_.TextWidth(keysLine) / 2, 410, escLine);

  display_.SetTextStyle(24, clWhite);
  display_.DrawTextCentred(320, 210, menuLine);

  // Next(255) gives 0..254; a draw of 2 gives the colour value 510.
  const Colour nameColour = static_cast<Colour>(rng_.Next(255)) * 255;
  display_.SetTextStyle(24, nameColour);
  display_.DrawText(320, 300, ModeNames[s.Mode]);

  // A draw of n gives 0x02000000 + n * 65535.
  const Colour promptColour = 0x02000000 + static_cast<Colour>(rng_.Next(255)) * 65535;
  display_.SetTextStyle(24, promptColour);
  display_.DrawTextCentred(320, 340, "Push Space Key!");

  display_.SetTextStyle(24, clRed);
  display_.DrawTextCentred(320, 440, texts_.TitleCreditText);
}

}  // namespace hk
