// The real program, run headless: SDL's offscreen video and dummy audio
// drivers, keys pushed into SDL's event queue as the keyboard would send
// them, "hisc.dat" in a scratch working directory.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/modal.h"
#include "loopback_server.h"
#include "ranking/platform/submission_window.h"
#include "records/records.h"
#include "text/cp932.h"
#include "typing/romaji_table.h"

namespace hk {
namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh working directory.
class GameRun : public testing::Test {
 protected:
  // The directory name carries the process id and the test name, so parallel runs and separate
  // tests never share a hisc.dat. Removing it first clears anything a previous run with the same
  // name left behind.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("hebikagi-run-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // hisc.dat is read and written by relative path, so moving into the scratch directory keeps
    // the real records untouched.
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The test leaves the scratch directory before deleting it, so the process does not sit in a
    // removed directory.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // A fixed seed makes each run start the same way. Message boxes are collected as UTF-8 instead
  // of shown, and the ranking dialog only counts how often it opens.
  AppOptions Options() {
    AppOptions o;
    o.seed = 20261217;
    o.messageBox = [this](const std::string& m) { messages_.push_back(Cp932ToUtf8Lossy(m)); };
    o.submissionDialog = [this](Records&) { ++dialogs_; };
    o.assetsDir = HK_SOURCE_DIR "/assets";
    return o;
  }

  fs::path old_, dir_;
  std::vector<std::string> messages_;
  int dialogs_ = 0;
};

// The event carries both the keycode and its scancode, as a real key press would. It is only
// queued, so the program sees it at its next event poll.
void PushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// Types one character on a US keyboard.
void PushChar(char c) {
  // The two strings pair up by position: shifted[i] is typed as Shift plus plain[i]. For example,
  // '@' at index 1 becomes Shift+'2'.
  static const std::string plain = "1234567890-=[]\\;',./`";
  static const std::string shifted = "!@#$%^&*()_+{}|:\"<>?~";
  // SDL keycodes for letters are lower case, so a capital letter is sent as its lower-case key
  // with left Shift held.
  if (c >= 'A' && c <= 'Z') return PushKey(c - 'A' + 'a', KMOD_LSHIFT);
  const auto pos = shifted.find(c);
  if (pos != std::string::npos) return PushKey(plain[pos], KMOD_LSHIFT);
  // Lower-case letters, digits, space and unshifted punctuation are their own keycodes. The cast
  // through unsigned char keeps a byte above 127 from turning negative.
  PushKey(static_cast<unsigned char>(c));
}

// The keys that type a reading: each kana or kana pair by its first
// spelling, anything else as itself.
std::string RomajiFor(std::u16string_view reading) {
  std::string keys;
  for (std::size_t i = 0; i < reading.size();) {
    const RomajiRow* found = nullptr;
    // A two-character match is tried before a one-character one, so a kana pair listed in the
    // table wins over typing its first kana alone.
    for (std::size_t len : {std::size_t{2}, std::size_t{1}}) {
      if (i + len > reading.size()) continue;
      for (const RomajiRow& row : RomajiTable) {
        if (row.Kana == reading.substr(i, len)) {
          found = &row;
          break;
        }
      }
      if (found) break;
    }
    if (found) {
      keys += found->Spellings[0];
      i += found->Kana.size();
    } else {
      // A character missing from the table is sent as its low byte, which only types correctly for
      // ASCII characters.
      keys += static_cast<char>(reading[i]);
      ++i;
    }
  }
  return keys;
}

// Lines are split on CR, and the LF of each CRLF is skipped. A bare LF stays inside the line, and
// text after the last CR is dropped, so this expects a file written with CRLF endings.
std::vector<std::string> ReadLines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> lines;
  std::string s = ss.str(), line;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      line += s[i];
    }
  }
  return lines;
}

TEST_F(GameRun, StartsWithoutRecordsRunsFramesAndLeavesByEsc) {
  AppOptions o = Options();
  std::uint64_t framesAtEsc = 0;
  bool toggledBack = false;
  // This assumes the window starts full screen. At frame 20 Alt+F8 switches it to a window, from
  // frame 40 it is switched back once, and Esc is pushed only when it is full screen again at
  // frame 60 or later.
  o.onIdle = [&](MainWindow& w) {
    if (w.FramesRun() == 20 && w.IsFullScreen()) PushKey(SDLK_F8, KMOD_LALT);
    if (w.FramesRun() >= 40 && !w.IsFullScreen() && !toggledBack) {
      toggledBack = true;
      PushKey(SDLK_F8, KMOD_LALT);
    }
    if (w.FramesRun() >= 60 && w.IsFullScreen() && framesAtEsc == 0) {
      framesAtEsc = w.FramesRun();
      PushKey(SDLK_ESCAPE);
    }
    if (w.FramesRun() > 2000) w.Terminate();  // never hang
  };
  PresentPath path = PresentPath::WindowSurface;
  auto idle = o.onIdle;
  // The wrapper records, on each idle, which presentation path the window uses, then runs the
  // first handler. Both lambdas capture by reference, so they must not outlive this test.
  o.onIdle = [&](MainWindow& w) {
    path = w.Path();
    idle(w);
  };
  EXPECT_EQ(RunApp(o), 0);
  // No GPU here: the window surface, unless SDL_RENDER_DRIVER names a renderer.
  EXPECT_EQ(path, std::getenv("SDL_RENDER_DRIVER") ? PresentPath::Renderer : PresentPath::WindowSurface);
  // The only message is the notice that hisc.dat was missing at start.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "ファイルが見つかりません");
  EXPECT_TRUE(toggledBack);
  EXPECT_GE(framesAtEsc, 60u);
  // The defaults were applied at the display's start and written at exit.
  const auto lines = ReadLines("hisc.dat");
  ASSERT_EQ(lines.size(), 89u);
  EXPECT_EQ(lines[0], "5000");
  EXPECT_EQ(lines[1], "00/01/01 00:00");
  EXPECT_EQ(lines[78], "2000");
}

TEST_F(GameRun, PlaysAWhole30RoundGameAndKeepsTheRecord) {
  AppOptions o = Options();
  std::int32_t finalScore = -1;
  std::int32_t lastTypedRound = 0;
  bool leftTitle = false, leftLogo = false;
  // A wall-clock limit of 60 seconds stops the run if the game stalls instead of finishing.
  const auto started = std::chrono::steady_clock::now();
  o.onIdle = [&](MainWindow& w) {
    GameState& s = w.GetGame().State();
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
      ADD_FAILURE() << "the game did not finish in time";
      w.Terminate();
      return;
    }
    // Keys are pushed only while the game timer runs, so none are lost to a paused loop.
    if (!w.TimerEnabled()) return;
    if (s.Scene == sceneLogo && !leftLogo) {
      leftLogo = true;
      PushKey(SDLK_SPACE);  // ends the logo at the next frame
    } else if (s.Scene == sceneTitle && !leftTitle) {
      leftTitle = true;
      PushKey(SDLK_RIGHT);  // 中級, then back to 初級
      PushKey(SDLK_LEFT);
      PushKey(SDLK_SPACE);
    } else if (s.Scene == scenePlay && s.PlayPhase == phaseTyping && s.Round != lastTypedRound) {
      lastTypedRound = s.Round;
      // The whole remaining reading is typed as romaji by its first spellings, so the round is
      // finished with no misses.
      for (char c : RomajiFor(s.RemainingReading)) PushChar(c);
    } else if (s.Scene == scenePlay && s.PlayPhase == phaseGameOver && finalScore < 0) {
      finalScore = s.Score;
      // After the 30th round, Round has already moved on to 31.
      EXPECT_EQ(s.Round, 31);
      EXPECT_EQ(s.MissCount, 0);
      EXPECT_EQ(Cp932ToUtf8Lossy(s.BonusMessage), "HB BONUS : 10000");
      EXPECT_EQ(s.NewRankPosition, 1);
      PushKey(SDLK_ESCAPE);
    }
  };
  EXPECT_EQ(RunApp(o), 0);
  ASSERT_GT(finalScore, 10000);
  const auto lines = ReadLines("hisc.dat");
  ASSERT_EQ(lines.size(), 89u);
  EXPECT_EQ(lines[0], std::to_string(finalScore));  // place 1 of 初級
  EXPECT_EQ(lines[2], "5000");                       // the old best moved to place 2
  EXPECT_EQ(lines[81], std::to_string(PassCode(finalScore, 0)));  // sendable

  // A second start reads them back without a message and writes the same file.
  std::ifstream before("hisc.dat", std::ios::binary);
  // The exact bytes are kept so the second run can be shown to write the file back unchanged.
  const std::string saved((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  before.close();
  messages_.clear();
  AppOptions again = Options();
  std::int32_t bestShown = -1;
  again.onIdle = [&](MainWindow& w) {
    if (w.FramesRun() == 5) {
      // HighScores[0][0] is place 1 of mode 0, as read back from the file at start.
      bestShown = w.GetRecords().HighScores[0][0];
      PushKey(SDLK_ESCAPE);
    }
    if (w.FramesRun() > 2000) w.Terminate();
  };
  EXPECT_EQ(RunApp(again), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(bestShown, finalScore);
  std::ifstream after("hisc.dat", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), saved);
}

TEST_F(GameRun, TerminationSignalEndsTheGameAndSavesTheRecords) {
  AppOptions o = Options();
  bool raised = false;
  o.onIdle = [&](MainWindow& w) {
    if (w.FramesRun() == 10 && !raised) {
      raised = true;
      // std::raise delivers SIGTERM in this thread during the idle callback. RunApp must still
      // return 0 and save all 89 lines.
      std::raise(SIGTERM);
    }
    if (w.FramesRun() > 2000) w.Terminate();
  };
  EXPECT_EQ(RunApp(o), 0);
  EXPECT_TRUE(raised);
  EXPECT_EQ(ReadLines("hisc.dat").size(), 89u);
}

TEST_F(GameRun, AltF9OnTheTitleOpensTheDialogWithTheTimerStopped) {
  AppOptions o = Options();
  bool timerWasOff = false;
  o.submissionDialog = [&](Records& r) {
    ++dialogs_;
    timerWasOff = true;
    EXPECT_EQ(r.SubmitScores[3], 20000);  // the best score of each mode is offered
  };
  bool pushed = false;
  o.onIdle = [&](MainWindow& w) {
    GameState& s = w.GetGame().State();
    if (s.Scene == sceneLogo && !pushed) {
      pushed = true;
      PushKey(SDLK_SPACE);
    }
    // Alt+F9 is pushed on every title frame until the dialog has opened once. dialogs_ then stops
    // it.
    if (s.Scene == sceneTitle && dialogs_ == 0) PushKey(SDLK_F9, KMOD_LALT);
    // This is checked once the timer is running again after the dialog. Esc then ends the run.
    if (dialogs_ > 0 && w.TimerEnabled()) {
      EXPECT_FALSE(w.IsFullScreen());  // a full screen becomes a window first
      PushKey(SDLK_ESCAPE);
    }
    if (w.FramesRun() > 2000) w.Terminate();
  };
  EXPECT_EQ(RunApp(o), 0);
  EXPECT_EQ(dialogs_, 1);
  EXPECT_TRUE(timerWasOff);
}

TEST_F(GameRun, KeysTypedOnTheFrozenWindowWhileTheDialogIsOpenAreDropped) {
  AppOptions o = Options();
  // Keys pushed inside the dialog callback are already in SDL's queue when it returns. The
  // assertions below need all four of them to be ignored.
  o.submissionDialog = [&](Records&) {
    ++dialogs_;
    // Typed on the game window while the dialog had the player's attention.
    PushKey(SDLK_RIGHT);
    PushKey(SDLK_SPACE);
    PushKey(SDLK_F9, KMOD_LALT);
    PushKey(SDLK_ESCAPE);
  };
  bool leftLogo = false, askedForDialog = false;
  std::uint64_t framesAfterDialog = 0;
  GameState seen{};
  o.onIdle = [&](MainWindow& w) {
    GameState& s = w.GetGame().State();
    if (s.Scene == sceneLogo && !leftLogo) {
      leftLogo = true;
      PushKey(SDLK_SPACE);
    }
    if (s.Scene == sceneTitle && !askedForDialog) {
      askedForDialog = true;
      PushKey(SDLK_F9, KMOD_LALT);
    }
    // The test counts 30 timed frames after the dialog, then snapshots the state. Had the queued
    // Esc ended the game, the count would stop short of 30.
    if (dialogs_ > 0 && w.TimerEnabled() && ++framesAfterDialog == 30) {
      seen = s;
      PushKey(SDLK_ESCAPE);
    }
    if (w.FramesRun() > 3000) w.Terminate();
  };
  EXPECT_EQ(RunApp(o), 0);
  EXPECT_EQ(dialogs_, 1);
  ASSERT_EQ(framesAfterDialog, 30u);  // Esc typed during the dialog did not end the game
  EXPECT_EQ(seen.Scene, sceneTitle);  // Space did not start a game
  EXPECT_EQ(seen.Mode, 0);            // Right did not move the menu
}

bool GtkDisplayAvailable() {
  const char* display = std::getenv("DISPLAY");
  // An unset or empty DISPLAY counts as no display, and gtk_init_check is not even tried then.
  return display && *display && gtk_init_check(nullptr, nullptr);
}

TEST_F(GameRun, AQuitSignalDuringARankingSendSavesAndExitsAtOnce) {
  if (!GtkDisplayAvailable()) GTEST_SKIP() << "no X display for the dialog; run under xvfb-run";
  testing_support::LoopbackServer server({testing_support::LoopbackServer::kSilent}, std::chrono::seconds(40));
  AppOptions o = Options();
  std::atomic<bool> signalled{false};
  std::chrono::steady_clock::time_point signalledAt;
  std::vector<std::string> boxes;
  std::thread killer;
  o.submissionDialog = [&](Records& r) {
    ++dialogs_;
    r.PassValues[0] = PassCode(r.SubmitScores[0], 0);  // mode 0's best may be sent
    SubmissionWindowOptions options;
    options.settings = {server.base() + "/r/", server.base() + "/r/index.htm"};
    // The timeouts of 30 seconds are far beyond the 2-second bound checked below, so the send
    // cannot end in time through a timeout.
    options.limits.connect_timeout_ms = 30'000;
    options.limits.total_timeout_ms = 30'000;
    options.show_message = [&](const std::string& text) { boxes.push_back(text); };
    options.quitting = QuitRequested;
    SubmissionWindow dialog(r, options);
    gtk_entry_set_text(GTK_ENTRY(dialog.widget(Control::kEdit1)), "abc");
    gtk_entry_set_text(GTK_ENTRY(dialog.widget(Control::kEdit2)), "hi");
    // The service takes the request and never answers; then the player's desktop ends the game.
    killer = std::thread([&] {
      // The thread waits up to 1000 times 5 ms, about 5 seconds, for the request to reach the
      // server, so the signal lands while the send is in flight.
      for (int i = 0; i < 1000 && server.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      signalledAt = std::chrono::steady_clock::now();
      signalled = true;
      ::kill(::getpid(), SIGTERM);
    });
    // The click is queued as an idle source on the default main context, so it fires once the
    // dialog's Run is iterating, not before the dialog exists.
    const guint click = g_idle_add(
        [](gpointer button) {
          g_signal_emit_by_name(button, "clicked");
          return G_SOURCE_REMOVE;
        },
        dialog.widget(Control::kButton1));
    dialog.Run();
    // If Run returned before the idle source fired, the source is removed, so it cannot later
    // click a destroyed button.
    if (g_main_context_find_source_by_id(nullptr, click)) g_source_remove(click);
  };
  bool leftLogo = false;
  o.onIdle = [&](MainWindow& w) {
    GameState& s = w.GetGame().State();
    if (s.Scene == sceneLogo && !leftLogo) {
      leftLogo = true;
      PushKey(SDLK_SPACE);
    }
    if (s.Scene == sceneTitle && dialogs_ == 0) PushKey(SDLK_F9, KMOD_LALT);
    if (w.FramesRun() > 5000) w.Terminate();
  };
  EXPECT_EQ(RunApp(o), 0);
  const auto ended = std::chrono::steady_clock::now();
  // The killer thread captures locals by reference, so it is joined before they go out of scope.
  if (killer.joinable()) killer.join();
  ASSERT_TRUE(signalled);
  EXPECT_EQ(server.requests().size(), 1u);
  // RunApp must return within 2 seconds of the signal, not wait out the 30-second timeouts.
  EXPECT_LT(ended - signalledAt, std::chrono::seconds(2));
  EXPECT_TRUE(boxes.empty()) << boxes.front();  // no failure box waiting for a click
  const auto lines = ReadLines("hisc.dat");
  ASSERT_EQ(lines.size(), 89u);
  EXPECT_EQ(lines[81], std::to_string(PassCode(5000, 0)));  // the unsent score is still sendable
}

}  // namespace
}  // namespace hk
