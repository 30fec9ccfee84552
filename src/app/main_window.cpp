#include "app/main_window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/modal.h"
#include "app/quiet_alsa.h"
#include "records/records_path.h"
#include "settings.h"
#include "text/cp932.h"
#if HK_HAVE_RANKING_DIALOG && __has_include("ranking/platform/submission_dialog.h")
#include "ranking/platform/submission_dialog.h"
#define HK_RANKING_DIALOG_READY 1
#endif

namespace hk {
namespace {

KeyboardLayout DetectLayout() {
  // The Japanese layout has "@" where the US one has "[".
  return SDL_GetKeyFromScancode(SDL_SCANCODE_LEFTBRACKET) == SDLK_AT ? KeyboardLayout::Japanese : KeyboardLayout::Us;
}

// The folder holding images/ and sounds/: $HEBIKAGI_DATA_DIR when set, else
// the installed data folder relative to the program (HK_DATA_FROM_BIN, the
// way from the program's folder to <datadir>/hebikagi; the build tree links
// the same place to the source's assets/).
std::string FindAssetsDir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* chosen = std::getenv("HEBIKAGI_DATA_DIR"); chosen && *chosen) {
    if (fs::is_directory(fs::path(chosen) / "images", ec)) return chosen;
    std::fprintf(stderr, "hebikagi: HEBIKAGI_DATA_DIR=%s holds no images/ folder; looking beside the program\n", chosen);
  }
  fs::path installed = fs::path(HK_DATA_FROM_BIN);
  if (char* base = SDL_GetBasePath()) {
    installed = fs::path(base) / HK_DATA_FROM_BIN;
    SDL_free(base);
  }
  if (fs::is_directory(installed / "images", ec)) return fs::weakly_canonical(installed, ec).string();
  std::fprintf(stderr, "hebikagi: cannot find the game's pictures and sounds in %s; set HEBIKAGI_DATA_DIR\n",
               installed.c_str());
  return installed.string();
}

void SetWindowIcon(SDL_Window* window, const std::string& assetsDir) {
  const std::string path = assetsDir + "/icon/hebikagi-128.png";
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!loaded) return;
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  if (!pixbuf) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      gdk_pixbuf_get_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), 32,
      gdk_pixbuf_get_rowstride(pixbuf), SDL_PIXELFORMAT_ABGR8888);
  if (icon) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  g_object_unref(pixbuf);
}

std::uint32_t MillisecondsSinceMidnightUtc() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto day = floor<days>(now);
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(now - day).count());
}

}  // namespace

MainWindow::MainWindow(AppOptions options) : options_(std::move(options)) {
  assetsDir_ = options_.assetsDir.empty() ? FindAssetsDir() : options_.assetsDir;
  fullScreen_ = options_.fullScreen;
}

MainWindow::~MainWindow() {
  CloseDisplay();
  sound_.Close();
}

template <typename F>
void MainWindow::Guarded(F handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    options_.messageBox(e.what());
    DropQueuedKeyEvents();  // typed on the game window while the box was open
  }
}

std::int64_t MainWindow::NowUs() const {
  static const std::uint64_t frequency = SDL_GetPerformanceFrequency();
  const std::uint64_t counter = SDL_GetPerformanceCounter();
  return static_cast<std::int64_t>(counter / frequency * 1000000 + counter % frequency * 1000000 / frequency);
}

void MainWindow::SetTimerEnabled(bool enabled) { timer_.SetEnabled(enabled, NowUs()); }

int MainWindow::Run() {
  auto font = FindJapaneseGothicFont();
  if (!font) {
    // In English too: without a Japanese font the Japanese line cannot be read.
    options_.messageBox(Sjis("No Japanese gothic font was found: install fonts-ipafont-gothic.\n"
                             "日本語のゴシック体フォントが見つかりません。fonts-ipafont-gothic を入れて下さい"));
    return 1;
  }
  rasterizer_ = std::make_unique<TtfRasterizer>(*font);
  display_ = std::make_unique<SoftwareDisplay>(*rasterizer_, presenter_);
  // Building the window opens the sound device and loads the sounds.
  sound_.Open(assetsDir_ + "/sounds");
  if (!sound_.SoundReady()) std::fprintf(stderr, "hebikagi: no sound device (%s); playing without sound\n", SDL_GetError());
  game_ = std::make_unique<Game>(*display_, sound_, *this, records_);
  layout_ = DetectLayout();

  Guarded([&] { FormCreate(); });
  Guarded([&] { OpenDisplay(); });
  if (presenter_.Window()) {
    SetWindowIcon(presenter_.Window(), assetsDir_);
  } else {
    terminated_ = true;  // not even a window to close: nothing can be shown or played
  }

  while (!terminated_) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }  // quit signals, GTK housekeeping
    if (options_.onIdle) options_.onIdle(*this);
    if (terminated_) break;
    int waitMs = 50;
    if (timer_.Enabled() && active_) waitMs = static_cast<int>((timer_.UsUntilDue(NowUs()) + 999) / 1000);
    SDL_Event event;
    if (waitMs > 0 ? SDL_WaitEventTimeout(&event, waitMs) : SDL_PollEvent(&event)) {
      Guarded([&] { HandleEvent(event); });
      while (!terminated_ && SDL_PollEvent(&event)) Guarded([&] { HandleEvent(event); });
    }
    if (terminated_) break;
    if (active_ && timer_.Enabled()) {
      const std::int32_t lag = timer_.Poll(NowUs());
      if (lag > 0) {
        Guarded([&] { game_->DXTimer1Timer(lag); });
        ++framesRun_;
      }
    }
  }

  if (presenter_.Window()) SDL_HideWindow(presenter_.Window());
  Guarded([&] { FormDestroy(); });
  CloseDisplay();
  presenter_.DestroyWindow();
  sound_.Close();
  return 0;
}

void MainWindow::FormCreate() {
  LoadRecords(records_, options_.recordsPath);  // an error here ends the handler: Mode, Scene and the seed stay as they are
  GameState& state = game_->State();
  state.Mode = 0;
  state.Scene = sceneLogoStart;
  game_->Rng().Seed(options_.seed ? *options_.seed : MillisecondsSinceMidnightUtc());
}

void MainWindow::FormDestroy() {
  CreatePrivateFolder(options_.recordsFolder);
  SaveRecords(records_, options_.recordsPath);
}

void MainWindow::DXDraw1Initialize() {
  SetTimerEnabled(true);
  ApplyDefaultRecords(records_);
}

void MainWindow::DXDraw1Finalize() { SetTimerEnabled(false); }

void MainWindow::OpenDisplay() {
  presenter_.Open(fullScreen_, settings::kCaption);
  SetGameWindow(presenter_.Window());
  display_->SetOpen(true);
  DXDraw1Initialize();
  if (images_.empty()) images_ = LoadImageItems(assetsDir_ + "/images");
  display_->SetImages(images_);
}

void MainWindow::CloseDisplay() {
  if (!display_ || !display_->IsOpen()) return;
  display_->ClearImages();
  DXDraw1Finalize();
  display_->SetOpen(false);
  SetGameWindow(nullptr);
  presenter_.Close();
}

void MainWindow::ToggleFullScreen() {
  CloseDisplay();
  fullScreen_ = !fullScreen_;
  OpenDisplay();
}

void MainWindow::RunSubmissionDialog() {
  if (options_.submissionDialog) {
    options_.submissionDialog(records_);
  } else {
#if HK_RANKING_DIALOG_READY
    gtk_init_check(nullptr, nullptr);  // GTK starts with the first box or dialog
    GdkWindow* owner = GameWindowForDialogs();
    hk::RunSubmissionDialog(records_, QuitRequested, owner);
    if (owner) g_object_unref(owner);
#endif
  }
  // While the dialog was open the game took no keys; none may act now.
  DropQueuedKeyEvents();
}

void MainWindow::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      Terminate();
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Terminate(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED: presenter_.Repaint(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: active_ = false; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          if (!active_) timer_.ResetTimeBase(NowUs());
          active_ = true;
          break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presenter_.MarkLost();
      break;
    case SDL_KEYMAPCHANGED:
      layout_ = DetectLayout();
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    default:
      break;
  }
}

void MainWindow::HandleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& ks = key.keysym;
  const bool alt = (ks.mod & KMOD_ALT) != 0;
  std::uint16_t vk = VirtualKey(ks.sym, (ks.mod & KMOD_NUM) != 0);
  game_->FormKeyDown(vk, alt);
  if (terminated_ || (ks.mod & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) != 0) return;

  // Then the key's character, if it types one.
  std::optional<std::uint8_t> ch = KeypadCharacter(ks.sym, (ks.mod & KMOD_NUM) != 0);
  if (!ch) {
    KeyPress press;
    press.sym = ks.sym == SDLK_BACKSPACE ? kKeyBackspace
                : ks.sym == SDLK_TAB     ? kKeyTab
                : ks.sym == SDLK_RETURN  ? kKeyEnter
                : ks.sym == 0xA5         ? '\\'  // a layout whose yen key gives the yen keysym
                                         : static_cast<int>(ks.sym);
    press.shift = (ks.mod & KMOD_SHIFT) != 0;
    press.capsLock = (ks.mod & KMOD_CAPS) != 0;
    press.roKey = ks.scancode == SDL_SCANCODE_INTERNATIONAL1;
    ch = TypedCharacter(press, layout_);
  }
  if (ch) game_->FormKeyPress(*ch);
}

int RunApp(AppOptions options) {
  std::setlocale(LC_ALL, "");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Keys reach the game straight from the layout, never through an input
  // method: SDL opens no X input method (the GTK dialog still uses the
  // desktop's), and text input stays off.
  const char* modifiers = std::getenv("XMODIFIERS");
  const std::string savedModifiers = modifiers ? modifiers : "";
  setenv("XMODIFIERS", "@im=none", 1);
  bool videoOk = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
  // Without a display SDL falls back to drivers that show nothing; those are
  // used only when asked for by name.
  const char* chosenDriver = std::getenv("SDL_VIDEODRIVER");
  const char* driver = videoOk ? SDL_GetCurrentVideoDriver() : nullptr;
  if (driver && (!chosenDriver || !*chosenDriver) &&
      (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
    SDL_SetError("no display found (DISPLAY and WAYLAND_DISPLAY are not set or cannot be reached)");
    videoOk = false;
  }
  if (modifiers) {
    setenv("XMODIFIERS", savedModifiers.c_str(), 1);
  } else {
    unsetenv("XMODIFIERS");
  }
  InstallQuitSignals();
  if (!videoOk || TTF_Init() != 0) {
    options.messageBox(Sjis("ディスプレイを開けません (cannot open the display): ") +
                       Utf8ToCp932(SDL_GetError()).value_or(""));
    SDL_Quit();
    return 1;
  }
  SDL_StopTextInput();
  SilenceAlsaErrors();
  int status = 0;
  {
    MainWindow window(std::move(options));
    status = window.Run();
  }
  TTF_Quit();
  SDL_Quit();
  return status;
}

}  // namespace hk
