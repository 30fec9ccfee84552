// The game-wide variables that the frame handler, the key controls and the
// keystroke judge share. Everything starts zero, false or empty.
// Texts are code page 932 byte strings, except RemainingReading (UTF-16, so
// that one kana is one element).
#pragma once

#include <cstdint>
#include <string>

namespace hk {

// Scene numbers.
enum : std::uint8_t {
  sceneLogoStart = 0,
  sceneLogo = 1,
  sceneTitle = 2,
  sceneGameStart = 3,
  sceneNextPhrase = 4,
  scenePlay = 5,
  sceneRanking = 6,
};

// Sub-states of scenePlay.
enum : std::int32_t {
  phaseTyping = 0,
  phaseEnded = 1,
  phaseGameOver = 2,
};

struct GameState {
  std::uint8_t Scene = 0;
  std::int32_t PlayPhase = 0;
  std::int32_t Clock = 0;
  std::int32_t TitleSpeed = 0;
  std::int32_t SoundCue = 0;  // 0 none, 1..9 plays wave item SoundCue - 1
  std::int32_t Mode = 0;
  std::int32_t Round = 0;
  std::int32_t Score = 0;
  std::int32_t MissCount = 0;
  std::int32_t PhraseMissDivisor = 0;
  std::int32_t PhraseBonus = 0;
  std::int32_t BonusShown = 0;
  std::string BonusMessage;
  std::int32_t MatchResult = 0;
  std::string RomajiBuffer;
  std::u16string RemainingReading;
  std::string PhraseLine1;
  std::string PhraseLine2;
  std::string NextReading;
  std::int32_t NextPhraseIndex = 0;
  std::int32_t PhraseFontSize = 0;
  std::int32_t NewRankPosition = 0;
  std::int32_t BounceCounter = 0;
  std::int32_t BounceStep = 0;
  std::int32_t TickCounter = 0;
  bool LogoSoundPending = false;

  bool operator==(const GameState&) const = default;
};

}  // namespace hk
