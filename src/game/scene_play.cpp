// Game start, phrase scheduling, and the play scene with its game-over screen.
#include <string>

#include "data/phrases.h"
#include "game/game.h"
#include "game/scene_parts.h"
#include "text/cp932.h"
#include "typing/judge.h"

namespace hk {

namespace {

// In survival the phrase set cycles 0, 1, 2 with the round.
constexpr int kSurvivalMode = 3;
constexpr int kRoundsPerGame = 30;
constexpr std::int32_t kPhraseTime = 60000;
constexpr int kMaxLineWidth = 620;  // pixels; wider display texts are split
// Byte limits of the two lines of a split display text.
constexpr std::size_t kLine1Bytes = 28;
constexpr std::size_t kLine2Bytes = 20;

}  // namespace

void Game::ChooseNextPhrase() {
  GameState& s = state_;
  // The stored index is always odd and so points at a reading. Mode 1 with k 5 gives 2 * (130 + 5)
  // + 1 = 271: the reading of pair 135, whose display text is 270. In survival, round 4 uses set
  // (4 - 1) % 3 = 0.
  const std::int32_t k = rng_.Next(PhrasesPerMode);
  const std::int32_t set = s.Mode == kSurvivalMode ? (s.Round - 1) % 3 : s.Mode;
  s.NextPhraseIndex = 2 * (set * PhrasesPerMode + k) + 1;
}

void Game::StepGameStart() {
  GameState& s = state_;
  s.Score = 0;
  s.PhraseBonus = 0;
  s.MissCount = 0;
  s.Round = 1;
  s.PlayPhase = phaseTyping;
  s.Scene = sceneNextPhrase;
  s.SoundCue = 5;
  s.BonusMessage.clear();
  s.RomajiBuffer.clear();
  // This picks the first phrase; StepNextPhrase then consumes it and picks the following one.
  ChooseNextPhrase();
  // Modes 0, 1 and 2 get 50, 40 and 30; survival would get 20, so it is raised to 30.
  s.PhraseFontSize = 50 - 10 * s.Mode;
  if (s.Mode == kSurvivalMode) s.PhraseFontSize = 30;
}

void Game::StepNextPhrase() {
  GameState& s = state_;
  // p must be read before ChooseNextPhrase overwrites NextPhraseIndex. Element p - 1 is p's
  // display text.
  const std::int32_t p = s.NextPhraseIndex;
  ChooseNextPhrase();
  s.NextReading = PhraseTable[s.NextPhraseIndex];
  // The last round of a 30-round game has no following phrase to preview.
  if (s.Round == kRoundsPerGame && s.Mode != kSurvivalMode) s.NextReading.clear();
  s.PhraseLine1 = PhraseTable[p - 1];
  s.PhraseLine2.clear();
  s.RemainingReading = Cp932ToUtf16Lossy(PhraseTable[p]);
  s.RomajiBuffer.clear();
  s.Scene = scenePlay;
  // The bonus earned on the previous phrase is shown during this one, then counting restarts.
  s.BonusShown = s.PhraseBonus;
  s.PhraseBonus = 0;
  s.PhraseMissDivisor = 1;
  s.TickCounter = 0;
  s.Clock = kPhraseTime;
  SplitPhraseLine();
}

// A display text too wide for the screen goes on two lines, cut by bytes:
// bytes 1-28 and 29-48; anything after byte 48 is dropped.
void Game::SplitPhraseLine() {
  GameState& s = state_;
  int width = 0;
  {
    // The width is measured at the phrase's own font size.
    TextRun run(display_);
    display_.SetTextSize(s.PhraseFontSize);
    width = display_.TextWidth(s.PhraseLine1);
  }
  if (width <= kMaxLineWidth) return;
  const std::string text = s.PhraseLine1;
  if (text.size() > kLine1Bytes) s.PhraseLine2 = text.substr(kLine1Bytes, kLine2Bytes);
  s.PhraseLine1 = text.substr(0, kLine1Bytes);
}

void Game::StepPlay(std::int32_t lagCount) {
  GameState& s = state_;

  // The character runs faster in later rounds.
  s.BounceCounter += s.BounceStep * s.Round;
  // Clamped to 0..149, so the pattern BounceCounter / 30 is 0..4. In round 5 it moves 5 per frame.
  if (s.BounceCounter > 149) {
    s.BounceStep = -1;
    s.BounceCounter = 149;
  }
  if (s.BounceCounter < 1) {
    s.BounceStep = 1;
    s.BounceCounter = 0;
  }
  display_.DrawPattern(kFirstCharacterImage + s.Mode, 10, 380, s.BounceCounter / 30);

  if (s.PlayPhase == phaseTyping) {
    s.TickCounter += s.Round;
    // Round 3 adds 3 per frame, so the tick comes about every 41 frames. It waits while another
    // cue is pending.
    if (s.TickCounter > 120 && s.SoundCue == 0) {
      s.SoundCue = 9;
      s.TickCounter = 0;
    }
    // 64-bit so that an absurd frame gap cannot overflow; the result is the same.
    const std::int64_t lag = lagCount;
    // Survival round 7 with lag 30 loses (6 / 3 + 20) * 30 / 3 = 220. Round 10 of another mode
    // with lag 30 loses 100, so a full 60000 lasts 600 such frames.
    const std::int64_t loss = s.Mode == kSurvivalMode ? ((s.Round - 1) / 3 + 20) * lag / 3 : lag * s.Round / 3;
    const std::int64_t left = s.Clock - loss;
    if (left < 0) {
      s.PlayPhase = phaseEnded;
      s.Clock = 0;
    } else {
      s.Clock = static_cast<std::int32_t>(left);
    }
  }

  // phaseEnded lasts one frame: the game-over cue and the record insertion happen once, and
  // phaseGameOver holds until Enter.
  if (s.PlayPhase == phaseEnded) {
    s.SoundCue = 4;
    s.PlayPhase = phaseGameOver;
    s.NewRankPosition = InsertHighScore(records_, s.Mode, s.Score, now_());
  }

  TextRun run(display_);
  display_.SetTextStyle(30, clWhite);
  display_.DrawText(330, 8, "SCORE");
  display_.DrawText(470, 63, "RANK");

  // The grade and the score are each drawn twice, in silver one pixel off, as a shadow.
  const std::string grade = RankGrade(s.Score, s.Mode);
  display_.SetTextStyle(40, clSilver);
  display_.DrawText(578, 51, grade);
  display_.SetTextColour(clBlue);
  display_.DrawText(577, 50, grade);

  const std::string score = std::to_string(s.Score);
  display_.SetTextStyle(40, clSilver);
  display_.DrawTextRight(641, 1, score);
  display_.SetTextColour(clRed);
  display_.DrawTextRight(640, 0, score);

  display_.SetTextStyle(28, clAqua);
  display_.DrawText(0, 0, ModeNames[s.Mode]);

  display_.SetTextStyle(28, clYellow);
  // Round 31 can only appear outside survival, after the 30th phrase.
  const bool allClear = s.Round == kRoundsPerGame + 1 && s.Mode < kSurvivalMode;
  display_.DrawText(0, 48, allClear ? std::string("ALL CLEAR!") : "Round : " + std::to_string(s.Round));

  if (s.PlayPhase == phaseTyping) {
    DrawPlayTexts();
  } else {
    DrawGameOverTexts();
  }
}

void Game::DrawPlayTexts() {
  const GameState& s = state_;
  display_.SetTextStyle(s.PhraseFontSize, clBlue);
  display_.DrawTextCentred(322, 122, s.PhraseLine1);
  display_.DrawText(322 - display_.TextWidth(s.PhraseLine1) / 2, 172, s.PhraseLine2);

  display_.SetTextColour(clAqua);
  display_.DrawTextCentred(320, 120, s.PhraseLine1);
  display_.DrawText(320 - display_.TextWidth(s.PhraseLine1) / 2, 170, s.PhraseLine2);

  const std::string reading = Utf16ToCp932Lossy(s.RemainingReading);
  display_.SetTextColour(clWhite);
  display_.DrawText(40, 240, reading);

  display_.SetTextColour(clGray);
  display_.DrawText(60 + display_.TextWidth(reading), 240, s.NextReading);

  display_.SetTextColour(clYellow);
  display_.DrawText(40, 290, s.RomajiBuffer);
  display_.DrawTextCentred(320, 400, std::to_string(s.BonusShown));

  // The time bar: a white rim, then the bar coloured from the clock itself.
  const int w = RoundHalfEven(s.Clock * 0.008);
  display_.FillRoundRect(138, 358, 142 + w, 382, 20, 20, clWhite);
  display_.FillRoundRect(140, 360, 140 + w, 380, 20, 20, 0x02000000 + static_cast<Colour>(s.Clock));
}

void Game::DrawGameOverTexts() {
  const GameState& s = state_;
  static const std::string banner = "HEBI OVER";
  display_.SetTextSize(64);
  // Four shadow copies at 4 pixels diagonally off the centre share one random colour, then the
  // centre copy gets another.
  display_.SetTextColour(static_cast<Colour>(rng_.Next(0xFFFFFF)));
  display_.DrawTextCentred(316, 116, banner);
  display_.DrawTextCentred(324, 116, banner);
  display_.DrawTextCentred(316, 124, banner);
  display_.DrawTextCentred(324, 124, banner);
  display_.SetTextColour(static_cast<Colour>(rng_.Next(0xFFFF)));
  display_.DrawTextCentred(320, 120, banner);

  display_.SetTextStyle(40, clRed);
  display_.DrawTextCentred(320, 220, s.BonusMessage);

  // Only a positive position from InsertHighScore shows the rank line.
  if (s.NewRankPosition > 0) {
    display_.SetTextStyle(32, clRed);
    display_.DrawTextCentred(320, 280, Sjis("歴代 ") + std::to_string(s.NewRankPosition) + Sjis("位 High Score!"));
  }

  display_.SetTextStyle(32, clWhite);
  display_.DrawTextCentred(320, 320, "Pass: " + std::to_string(PassCode(s.Score, s.Mode)));

  static const std::string challenge = Sjis("ｽｺｱとPassをﾒﾓしてｲﾝﾀｰﾈｯﾄﾗﾝｷﾝｸﾞにﾁｬﾚﾝｼﾞ！");
  display_.SetTextStyle(20, clWhite);
  display_.DrawText(100, 366, challenge);
  display_.DrawText(100, 390, texts_.HomePageAddress);

  display_.SetTextStyle(32, static_cast<Colour>(rng_.Next(255)) * 65535);
  display_.DrawTextCentred(320, 420, "Push Enter Key!");
}

}  // namespace hk
