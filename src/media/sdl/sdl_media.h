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

class SdlPresenter : public Presenter {
 public:
  SdlPresenter();
  ~SdlPresenter() override;

  // Creates (or re-dresses) the window in the given state with a new renderer
  // and frame texture. Throws DisplayError when that fails.
  void Open(bool fullScreen, const std::string& captionUtf8);
  // Frees the renderer and texture; the window stays for the next Open.
  void Close();
  void DestroyWindow();
  SDL_Window* Window() const { return window_; }
  // The renderer lost its textures or device: rebuild on the next Ready().
  void MarkLost() { lost_ = true; }

  bool Ready() override;
  void Present(const BackSurface& surface) override;

 private:
  bool CreateRenderer();
  void Show();  // the frame texture to the screen, letterboxed
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool lost_ = false;
  bool directUpload_ = false;  // the texture is RGB565: no conversion
  std::vector<std::uint32_t> rgb565ToArgb_;  // 16-bit pixel -> texture pixel
  Uint32 lutFormat_ = SDL_PIXELFORMAT_UNKNOWN;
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
