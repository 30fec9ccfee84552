// The game unit: GameState with the frame handler, the key-down controls and
// the character handler. It draws and plays only through the display and
// sound services, and reaches the main window through WindowHost.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>

#include "game/game_state.h"
#include "game/random.h"
#include "media/services.h"
#include "records/records.h"

namespace hk {

// Key codes that FormKeyDown tests.
enum : std::uint16_t {
  VK_SPACE = 0x20,
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DELETE = 0x2E,
  VK_F8 = 0x77,
  VK_F9 = 0x78,
};

// What the game needs from the main window.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual bool TimerEnabled() const = 0;
  virtual void SetTimerEnabled(bool enabled) = 0;
  virtual bool IsFullScreen() const = 0;
  // Closes and reopens the display in the other presentation state; the
  // display's finalise and initialise events stop and restart the timer.
  virtual void ToggleFullScreen() = 0;
  // Asks the application to end its message loop.
  virtual void Terminate() = 0;
  // Creates the submission dialog, runs it modally and releases it.
  virtual void RunSubmissionDialog() = 0;
};

// Texts built in at compile time (code page 932).
struct GameTexts {
  std::string CreditText;
  std::string TitleCreditText;
  std::string HomePageAddress;
};

// The texts configured at build time (settings.h), converted to code page 932.
GameTexts DefaultGameTexts();

class Game {
 public:
  Game(DisplayServices& display, SoundServices& sound, WindowHost& host, Records& records);

  GameState& State() { return state_; }
  const GameState& State() const { return state_; }
  Random& Rng() { return rng_; }
  const GameTexts& Texts() const { return texts_; }
  void SetTexts(GameTexts texts) { texts_ = std::move(texts); }
  // The clock behind record dates and today's rows on the ranking board.
  void SetNow(std::function<std::time_t()> now) { now_ = std::move(now); }

  // One frame: DisplayReady, ClearFrame, the scene's step, the sound cue, ShowFrame.
  void DXTimer1Timer(std::int32_t lagCount);
  // Key-down; `key` may be changed (0 consumes it). Alt is the only modifier tested.
  void FormKeyDown(std::uint16_t& key, bool alt);
  // A typed character (8-bit code).
  void FormKeyPress(std::uint8_t key);

 private:
  // Scene steps; each one runs its logic and its drawing.
  void StepLogoStart();
  void StepLogo(std::int32_t lagCount);
  void StepTitle();
  void StepGameStart();
  void StepNextPhrase();
  void StepPlay(std::int32_t lagCount);
  void StepRanking();
  // Picks the phrase after the current one at random into NextPhraseIndex.
  void ChooseNextPhrase();
  void SplitPhraseLine();
  void DrawPlayTexts();
  void DrawGameOverTexts();
  void PlayPendingCue();

  DisplayServices& display_;
  SoundServices& sound_;
  WindowHost& host_;
  Records& records_;
  GameState state_;
  Random rng_;
  GameTexts texts_;
  std::function<std::time_t()> now_ = [] { return std::time(nullptr); };
};

}  // namespace hk
