// A stand-in for the main window as the game sees it (WindowHost). It logs
// every call; ToggleFullScreen stops and restarts the timer around the switch
// as the real display's finalise and initialise events do.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/game.h"

namespace hk::test {

class FakeHost : public WindowHost {
 public:
  bool timerEnabled = true;
  bool fullScreen = true;
  std::vector<std::string> log;
  // Runs inside RunSubmissionDialog (may look at the state or throw).
  std::function<void()> onDialog;

  bool TimerEnabled() const override { return timerEnabled; }
  void SetTimerEnabled(bool enabled) override {
    log.push_back(enabled ? "SetTimerEnabled(true)" : "SetTimerEnabled(false)");
    timerEnabled = enabled;
  }
  bool IsFullScreen() const override { return fullScreen; }
  void ToggleFullScreen() override {
    log.push_back("ToggleFullScreen");
    SetTimerEnabled(false);  // the display's finalise event
    fullScreen = !fullScreen;
    SetTimerEnabled(true);  // the display's initialise event
  }
  void Terminate() override { log.push_back("Terminate"); }
  void RunSubmissionDialog() override {
    log.push_back("RunSubmissionDialog");
    if (onDialog) onDialog();
  }
};

}  // namespace hk::test
