// The display services on the software back surface. Text masks come from a
// TextRasterizer (SDL_ttf in the game, a fake in tests) and are cached per
// (text, size); the finished frame goes to a Presenter (an SDL window).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "media/services.h"
#include "media/surface.h"

namespace hk {

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  // The text's coverage mask at an em height of `pixelSize`; its left edge is
  // the first character cell's left edge and its top the top of the cells.
  virtual AlphaMask Render(std::u16string_view text, int pixelSize) = 0;
  // The advance width of the whole text in pixels.
  virtual int Width(std::u16string_view text, int pixelSize) = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // True when the screen side can show a frame (restoring what was lost first).
  virtual bool Ready() = 0;
  virtual void Present(const BackSurface& surface) = 0;
};

class SoftwareDisplay : public DisplayServices {
 public:
  SoftwareDisplay(TextRasterizer& rasterizer, Presenter& presenter);

  // The pictures are loaded while the display is open and freed on close.
  void SetImages(std::vector<PatternImage> images) { images_ = std::move(images); }
  void ClearImages() { images_.clear(); }
  // A closed display is never ready; opening starts a new pen.
  void SetOpen(bool open);
  bool IsOpen() const { return open_; }
  BackSurface& Surface() { return surface_; }

  bool DisplayReady() override;
  void ClearFrame() override;
  void ShowFrame() override;
  void DrawPattern(int image, int x, int y, int pattern) override;
  void DrawPatternRotated(int image, int x, int y, int width, int height, int pattern, double centreX,
                          double centreY, int angle) override;
  void BeginText() override;
  void EndText() override;
  void SetTextSize(int points) override;
  void SetTextColour(Colour colour) override;
  int TextWidth(std::string_view text) override;
  void DrawText(int x, int y, std::string_view text) override;
  void FillRoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight,
                     Colour colour) override;

 private:
  struct CachedText {
    std::u16string utf16;
    int width = -1;
    std::unique_ptr<AlphaMask> mask;
    std::list<std::string>::iterator lru;
  };
  CachedText& Lookup(std::string_view text);

  TextRasterizer& rasterizer_;
  Presenter& presenter_;
  BackSurface surface_;
  std::vector<PatternImage> images_;
  bool open_ = false;
  int textPoints_ = 12;
  Colour textColour_ = clBlack;
  // Rendered texts by size and code page 932 bytes, least recently used
  // first out once there are more than kCacheEntries of them or their masks
  // pass kCacheBytes. A frame draws about twenty texts; the game's whole
  // repertoire (menus, boards, the phrases met so far at their sizes) stays
  // well under both, so in practice nothing is rendered twice, while a long
  // run cannot grow it past about 2 MB.
  std::unordered_map<std::string, CachedText> cache_;
  std::list<std::string> lru_;
  std::size_t cacheBytes_ = 0;
  void Evict();

 public:
  static constexpr std::size_t kCacheEntries = 512;
  static constexpr std::size_t kCacheBytes = 2u << 20;
  std::size_t CachedTexts() const { return cache_.size(); }
  std::size_t CachedBytes() const { return cacheBytes_; }
};

}  // namespace hk
