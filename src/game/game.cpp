// The frame handler and the key controls of the game window.
#include "game/game.h"

#include "settings.h"
#include "text/cp932.h"
#include "typing/judge.h"

namespace hk {

namespace {

// Enables the frame timer again when it goes out of scope, also when the
// submission dialog ends by an exception.
class TimerRestart {
 public:
  explicit TimerRestart(WindowHost& host) : host_(host) {}
  ~TimerRestart() { host_.SetTimerEnabled(true); }
  TimerRestart(const TimerRestart&) = delete;
  TimerRestart& operator=(const TimerRestart&) = delete;

 private:
  WindowHost& host_;
};

}  // namespace

GameTexts DefaultGameTexts() {
  return GameTexts{Sjis(settings::kCreditText), Sjis(settings::kTitleCreditText), Sjis(settings::kHomePageAddress)};
}

Game::Game(DisplayServices& display, SoundServices& sound, WindowHost& host, Records& records)
    : display_(display), sound_(sound), host_(host), records_(records), texts_(DefaultGameTexts()) {}

void Game::DXTimer1Timer(std::int32_t lagCount) {
  if (!display_.DisplayReady()) return;
  display_.ClearFrame();
  switch (state_.Scene) {
    case sceneLogoStart:
      StepLogoStart();
      break;
    case sceneLogo:
      StepLogo(lagCount);
      break;
    case sceneTitle:
      StepTitle();
      break;
    case sceneGameStart:
      StepGameStart();
      break;
    case sceneNextPhrase:
      StepNextPhrase();
      break;
    case scenePlay:
      StepPlay(lagCount);
      break;
    case sceneRanking:
      StepRanking();
      break;
    default:
      break;
  }
  PlayPendingCue();
  display_.ShowFrame();
}

void Game::PlayPendingCue() {
  if (state_.SoundCue > 0 && sound_.SoundReady()) {
    sound_.PlaySound(state_.SoundCue - 1);
    state_.SoundCue = 0;
  }
}

void Game::FormKeyDown(std::uint16_t& key, bool alt) {
  GameState& s = state_;
  // 1. Keys wait while the dialog is open or the display is being set up again.
  if (!host_.TimerEnabled()) return;

  // 2. Space ends the logo's flight at the next frame.
  if (s.Scene == sceneLogo && key == VK_SPACE) s.Clock = -300;

  // 3. Enter on the game-over screen goes back to the logo.
  if (s.Scene == scenePlay && s.PlayPhase == phaseGameOver && key == VK_RETURN) s.Scene = sceneLogoStart;

  // 4. The ranking board.
  if (s.Scene == sceneRanking) {
    if (key == VK_RETURN) {
      s.Scene = sceneTitle;
      key = 0;
      s.SoundCue = 7;
    } else if (key == VK_LEFT) {
      s.Mode = s.Mode - 1;
      s.SoundCue = 1;
      if (s.Mode < 0) s.Mode = 3;
    } else if (key == VK_RIGHT) {
      s.Mode = s.Mode + 1;
      s.SoundCue = 1;
      if (s.Mode > 3) s.Mode = 0;
    }
  }

  // 5. The title's mode menu.
  bool openDialog = false;
  if (s.Scene == sceneTitle) {
    if (key == VK_SPACE) {
      if (s.Mode < 4) {
        s.Scene = sceneGameStart;
      } else {
        s.Scene = sceneRanking;
        s.Mode = 0;
      }
    } else if (key == VK_LEFT) {
      s.Mode = s.Mode - 1;
      s.SoundCue = 8;
      if (s.Mode < 0) s.Mode = 4;
      s.TitleSpeed = 1;
    } else if (key == VK_RIGHT) {
      s.Mode = s.Mode + 1;
      s.SoundCue = 1;
      if (s.Mode > 4) s.Mode = 0;
      s.TitleSpeed = 1;
    } else if (key == VK_F9 && alt) {
      // The dialog needs a window: as Alt+F8, the key leaves full screen first (below).
      if (host_.IsFullScreen()) key = VK_F8;
      openDialog = true;
    }
  }

  // 6. Delete during play removes the last romaji letter, in every phase.
  if (s.Scene == scenePlay && key == VK_DELETE) {
    if (!s.RomajiBuffer.empty()) s.RomajiBuffer.pop_back();
    s.SoundCue = 1;
    return;
  }

  // 7. Alt+Up: back to the logo from anywhere; a running game is dropped.
  if (alt && key == VK_UP) s.Scene = sceneLogoStart;

  // 8. Esc ends the program.
  if (key == VK_ESCAPE) {
    host_.Terminate();
    key = 0;
  }

  // 9. Alt+F8 switches between full screen and window.
  if (alt && key == VK_F8 && host_.TimerEnabled()) {
    host_.ToggleFullScreen();
    key = 0;
  }

  // 10. The submission dialog, run modally with the frame timer stopped.
  if (openDialog) {
    host_.SetTimerEnabled(false);
    TimerRestart restart(host_);
    for (int m = 0; m < kModeCount; ++m) records_.SubmitScores[m] = records_.HighScores[m][0];
    host_.RunSubmissionDialog();
  }
}

void Game::FormKeyPress(std::uint8_t key) { JudgeKey(state_, key); }

}  // namespace hk
