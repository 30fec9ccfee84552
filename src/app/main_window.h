// The main window: it owns the display, the frame timer, the pictures, the
// sound device and the records, runs start-up and exit in their order,
// switches between full screen and a 640x480 window, and turns SDL events
// into the game's key-down and character calls.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frame_timer.h"
#include "app/keymap.h"
#include "app/message_box.h"
#include "game/game.h"
#include "media/sdl/sdl_media.h"
#include "media/soft_display.h"
#include "records/records.h"

namespace hk {

class MainWindow;

// What a caller can change for a run: the program entry fills them from the
// command line, the environment and the settings file; tests use them as seams.
struct AppOptions {
  std::optional<std::uint32_t> seed;  // default: milliseconds since midnight (UTC)
  bool fullScreen = true;
  MessageBoxFunction messageBox = ShowErrorBox;
  std::function<void(Records&)> submissionDialog;  // default: the GTK dialog
  std::function<void(MainWindow&)> onIdle;         // called on every pass of the loop
  std::string assetsDir;                           // default: found beside the program
  std::string recordsPath = kRecordsFileName;      // read at start, written at exit
  std::string recordsFolder;                       // made with mode 0700 before saving ("" for none)
};

class MainWindow : public WindowHost {
 public:
  explicit MainWindow(AppOptions options);
  ~MainWindow() override;

  // Start-up, the message loop, exit. Returns the process exit status.
  int Run();

  Game& GetGame() { return *game_; }
  Records& GetRecords() { return records_; }
  std::uint64_t FramesRun() const { return framesRun_; }
  PresentPath Path() const { return presenter_.Path(); }

  // WindowHost
  bool TimerEnabled() const override { return timer_.Enabled(); }
  void SetTimerEnabled(bool enabled) override;
  bool IsFullScreen() const override { return fullScreen_; }
  void ToggleFullScreen() override;
  void Terminate() override { terminated_ = true; }
  void RunSubmissionDialog() override;

 private:
  void FormCreate();
  void FormDestroy();
  void DXDraw1Initialize();
  void DXDraw1Finalize();
  void OpenDisplay();
  void CloseDisplay();
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  // Runs `handler`; an error is shown in the message box and ends only the handler.
  template <typename F>
  void Guarded(F handler);
  std::int64_t NowUs() const;

  AppOptions options_;
  std::string assetsDir_;
  SdlPresenter presenter_;
  std::unique_ptr<TtfRasterizer> rasterizer_;
  std::unique_ptr<SoftwareDisplay> display_;
  SdlSound sound_;
  std::vector<PatternImage> images_;  // read once, handed to every new display
  FrameTimer timer_;
  Records records_;
  std::unique_ptr<Game> game_;
  KeyboardLayout layout_ = KeyboardLayout::Us;
  bool fullScreen_ = true;
  bool terminated_ = false;
  bool active_ = true;
  std::uint64_t framesRun_ = 0;
};

// Runs the game with the given options (the program entry uses the defaults).
int RunApp(AppOptions options);

}  // namespace hk
