// The display and sound services on SDL2: a window that shows the back
// surface scaled with its 4:3 aspect kept, text from a Japanese Gothic font
// found through fontconfig and drawn with SDL_ttf, pictures from BMP files,
// and one-shot overlapping sounds with SDL_mixer.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/services.h"
#include "media/present_pass.h"
#include "media/soft_display.h"

namespace hk {

// A failure of the display layer; what() is a code page 932 message.
class DisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file of "IPAPGothic", else of any proportional Japanese Gothic face.
std::optional<std::string> FindJapaneseGothicFont();

class TtfRasterizer : public TextRasterizer {
 public:
  explicit TtfRasterizer(std::string fontFile);
  ~TtfRasterizer() override;
  AlphaMask Render(std::u16string_view text, int pixelSize) override;
  int Width(std::u16string_view text, int pixelSize) override;

 private:
  TTF_Font* Font(int pixelSize);
  std::string fontFile_;
  std::map<int, TTF_Font*> fonts_;
};

// How frames reach the screen. A real GPU takes them through SDL's
// accelerated renderer; without one (no accelerated renderer, or OpenGL only
// from a software rasteriser such as llvmpipe) they are converted straight
// into the window's own surface (XShm on X11) and no OpenGL is loaded.
enum class PresentPath { WindowSurface, Renderer };

class SdlPresenter : public Presenter {
 public:
  SdlPresenter();
  ~SdlPresenter() override;

  // Creates (or re-dresses) the window in the given state and makes ready
  // the way frames reach it. Throws DisplayError when that fails.
  void Open(bool fullScreen, const std::string& captionUtf8);
  // Frees the renderer and texture; the window stays for the next Open.
  void Close();
  void DestroyWindow();
  SDL_Window* Window() const { return window_; }
  PresentPath Path() const { return path_; }
  // The renderer lost its textures or device: rebuild on the next Ready().
  void MarkLost() { lost_ = true; }
  // The window was resized or uncovered: the next frame is sent whole, and
  // the last one is shown again at once.
  void Repaint();
  // The rectangles the last Present handed to the screen (none when the
  // frame was the same as the one before).
  const std::vector<SDL_Rect>& LastUpdate() const { return update_; }

  bool Ready() override;
  void Present(const BackSurface& surface) override;

 private:
  PresentPath ChoosePath();
  bool CreateRenderer();
  bool RendererIsSoftware();
  void PresentToSurface(const std::uint16_t* pixels);
  void PresentToRenderer(const std::uint16_t* pixels);
  void Show();  // the frame texture to the screen, letterboxed
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool lost_ = false;
  bool pathChosen_ = false;
  bool userRenderer_ = false;  // SDL_RENDER_DRIVER named one
  PresentPath path_ = PresentPath::WindowSurface;
  bool directUpload_ = false;  // the texture is RGB565: no conversion
  std::vector<std::uint32_t> rgb565ToArgb_;  // 16-bit pixel -> texture pixel (software renderer)
  Uint32 lutFormat_ = SDL_PIXELFORMAT_UNKNOWN;
  // The window-surface path.
  FrameChanges changes_;
  PresentPass pass_;
  bool sendWhole_ = true;
  bool haveFrame_ = false;
  SDL_Surface* lastSurface_ = nullptr;
  int lastWidth_ = 0, lastHeight_ = 0;
  int outWidth_ = 0, outHeight_ = 0;  // the part of the surface the window shows
  std::vector<PixelRect> written_;
  std::vector<SDL_Rect> update_;
  std::vector<std::uint32_t> scratch_;  // for a window format the pass cannot write
};

// Loads the pictures from `dir` in item order; a picture that cannot be read
// throws DisplayError naming it.
std::vector<PatternImage> LoadImageItems(const std::string& dir);

class SdlSound : public SoundServices {
 public:
  SdlSound() = default;
  ~SdlSound() override;
  // Opens the sound device and loads the sounds; without a device the game
  // stays silent and nothing is reported.
  void Open(const std::string& dir);
  void Close();

  bool SoundReady() override { return open_; }
  void PlaySound(int item) override;

 private:
  bool open_ = false;
  std::vector<Mix_Chunk*> chunks_;
};

}  // namespace hk
