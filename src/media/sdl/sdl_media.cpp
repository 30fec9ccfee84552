#include "media/sdl/sdl_media.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

#include "media/items.h"
#include "media/sdl/gl_probe.h"
#include "text/cp932.h"

namespace hk {
namespace {

std::string FcString(FcPattern* pattern, const char* object, int index = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// Family names come in the order of the user's languages ("IPA Pゴシック"
// first under a Japanese locale), so every one of them is looked at.
bool HasFamily(FcPattern* font, const std::string& family) {
  for (int i = 0;; ++i) {
    const std::string name = FcString(font, FC_FAMILY, i);
    if (name.empty()) return false;
    if (name == family) return true;
  }
}

// The file of the first font, best match first, that passes `accept`.
template <typename Accept>
std::optional<std::string> FirstFont(const char* query, Accept accept) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  std::optional<std::string> file;
  for (int i = 0; fonts && i < fonts->nfont && !file; ++i) {
    FcPattern* font = fonts->fonts[i];
    if (!accept(font)) continue;
    std::string f = FcString(font, FC_FILE);
    if (!f.empty()) file = f;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcPatternDestroy(pattern);
  return file;
}

bool IsProportionalJapanese(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing != FC_PROPORTIONAL) {
    return false;
  }
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch || !langs) return false;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

std::u16string ForScreen(std::u16string_view text) {
  // Japanese fonts show the yen-key code 0x5C as a yen sign.
  std::u16string s(text);
  std::replace(s.begin(), s.end(), u'\\', u'\u00A5');
  s.push_back(u'\0');
  return s;
}

}  // namespace

std::optional<std::string> FindJapaneseGothicFont() {
  if (!FcInit()) return std::nullopt;
  auto file = FirstFont("IPAPGothic", [](FcPattern* f) { return HasFamily(f, "IPAPGothic"); });
  if (!file) file = FirstFont("sans-serif:lang=ja", IsProportionalJapanese);
  return file;
}

TtfRasterizer::TtfRasterizer(std::string fontFile) : fontFile_(std::move(fontFile)) {}

TtfRasterizer::~TtfRasterizer() {
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
}

TTF_Font* TtfRasterizer::Font(int pixelSize) {
  pixelSize = std::max(pixelSize, 1);
  auto it = fonts_.find(pixelSize);
  if (it != fonts_.end()) return it->second;
  // SDL_ttf sizes are points at 72 dpi, so the size is the em height in pixels.
  TTF_Font* font = TTF_OpenFont(fontFile_.c_str(), pixelSize);
  if (font) {
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    TTF_SetFontKerning(font, 0);  // widths are plain sums of advances
  }
  fonts_[pixelSize] = font;
  return font;
}

AlphaMask TtfRasterizer::Render(std::u16string_view text, int pixelSize) {
  AlphaMask mask;
  TTF_Font* font = Font(pixelSize);
  if (!font || text.empty()) return mask;
  const std::u16string s = ForScreen(text);
  SDL_Surface* glyphs =
      TTF_RenderUNICODE_Blended(font, reinterpret_cast<const Uint16*>(s.c_str()), SDL_Color{255, 255, 255, 255});
  if (!glyphs) return mask;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(glyphs);
  if (!argb) return mask;
  mask.width = argb->w;
  mask.height = argb->h;
  mask.alpha.resize(static_cast<std::size_t>(argb->w) * argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                             static_cast<std::size_t>(y) * argb->pitch);
    for (int x = 0; x < argb->w; ++x) mask.alpha[static_cast<std::size_t>(y) * argb->w + x] = row[x] >> 24;
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  // SDL_ttf shifts the text right when a glyph reaches left of its pen
  // position; the cell origin stays where the text is placed.
  int pen = 0, leftmost = 0;
  for (char16_t ch : s) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (ch == 0 || TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
    leftmost = std::min(leftmost, pen + minx);
    pen += advance;
  }
  mask.originX = -leftmost;
  return mask;
}

int TtfRasterizer::Width(std::u16string_view text, int pixelSize) {
  TTF_Font* font = Font(pixelSize);
  if (!font || text.empty()) return 0;
  // The sum of the glyph advances.
  int width = 0;
  for (char16_t ch : ForScreen(text)) {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (ch != 0 && TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance) == 0) width += advance;
  }
  return width;
}

namespace {

// The window's whole-number multiple of 640x480 that fits the work area of
// its display with the window frame around it.
int WindowScale(SDL_Window* window, int display) {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) return 1;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0) {
    top = 32;  // not known before the window manager framed it once: a usual title bar
    left = right = bottom = 4;
  }
  const int k = std::min((area.w - left - right) / kSurfaceWidth, (area.h - top - bottom) / kSurfaceHeight);
  return std::max(k, 1);
}

// The pass writes 32-bit pixels with 8-bit channels at byte positions.
std::optional<PixelLayout> LayoutOf(const SDL_PixelFormat* f) {
  if (f->BytesPerPixel != 4) return std::nullopt;
  auto shift = [](Uint32 mask) -> int {
    for (int s = 0; s <= 24; s += 8) {
      if (mask == (0xFFu << s)) return s;
    }
    return -1;
  };
  PixelLayout layout{shift(f->Rmask), shift(f->Gmask), shift(f->Bmask), f->Amask};
  if (layout.redShift < 0 || layout.greenShift < 0 || layout.blueShift < 0) return std::nullopt;
  return layout;
}

}  // namespace

SdlPresenter::SdlPresenter() = default;

SdlPresenter::~SdlPresenter() { DestroyWindow(); }

PresentPath SdlPresenter::ChoosePath() {
  // A renderer named by the user (SDL_RENDER_DRIVER) is taken as asked.
  const char* wanted = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (wanted && *wanted) {
    userRenderer_ = true;
    return PresentPath::Renderer;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (name == "offscreen" || name == "dummy" || SoftwareGlRequested()) return PresentPath::WindowSurface;
  if (name == "x11") return X11DirectRendering(window_) ? PresentPath::Renderer : PresentPath::WindowSurface;
  if (name == "wayland") return RenderNodeAvailable() ? PresentPath::Renderer : PresentPath::WindowSurface;
  return PresentPath::Renderer;
}

void SdlPresenter::Open(bool fullScreen, const std::string& captionUtf8) {
  // SDL would otherwise back a window surface with an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!window_) {
    window_ = SDL_CreateWindow(captionUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kSurfaceWidth,
                               kSurfaceHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) throw DisplayError(Sjis("ディスプレイモードを変更できません (640x480 16bit)"));
    SDL_SetWindowMinimumSize(window_, kSurfaceWidth, kSurfaceHeight);
  }
  // Both states stay on the display the window is on.
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (fullScreen) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    const int k = WindowScale(window_, display);
    SDL_SetWindowSize(window_, kSurfaceWidth * k, kSurfaceHeight * k);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  }
  SDL_ShowCursor(fullScreen ? SDL_DISABLE : SDL_ENABLE);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  if (!pathChosen_) {
    path_ = ChoosePath();
    pathChosen_ = true;
  }
  sendWhole_ = true;
  changes_.Invalidate();
  if (path_ == PresentPath::WindowSurface) {
    lost_ = false;
    return;
  }
  if (!CreateRenderer()) {
    Close();
    if (userRenderer_) throw DisplayError(Sjis("ディスプレイモードを変更できません (640x480 16bit)"));
    path_ = PresentPath::WindowSurface;  // no accelerated renderer after all
    lost_ = false;
    return;
  }
  if (!userRenderer_ && RendererIsSoftware()) {
    // OpenGL from a CPU rasteriser: the window surface is far cheaper.
    Close();
    path_ = PresentPath::WindowSurface;
  }
}

bool SdlPresenter::RendererIsSoftware() {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_ACCELERATED) == 0) return true;
  if (info.name && std::strncmp(info.name, "opengl", 6) == 0) {
    using GetString = const unsigned char* (*)(unsigned);
    auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    if (glGetString && IsSoftwareRasteriser(reinterpret_cast<const char*>(glGetString(kGlRenderer)))) return true;
  }
  return false;
}

bool SdlPresenter::CreateRenderer() {
  // Presentation waits for the vertical blank where the renderer can.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_ && userRenderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return false;
  // A GPU takes the 16-bit frame as it is. The software renderer gets a
  // 32-bit texture in the window's own format where it has one: scaling a
  // 16-bit texture costs it most of a frame, and a matching format makes the
  // copy to the screen a plain one.
  SDL_RendererInfo info{};
  directUpload_ = false;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, kSurfaceWidth,
                                 kSurfaceHeight);
    directUpload_ = texture_ != nullptr;
    if (directUpload_) {
      lost_ = false;
      return true;
    }
  }
  Uint32 format = SDL_GetWindowPixelFormat(window_);
  if (SDL_BITSPERPIXEL(format) != 24 || SDL_BYTESPERPIXEL(format) != 4 || SDL_ISPIXELFORMAT_ALPHA(format)) {
    format = SDL_PIXELFORMAT_ARGB8888;
  }
  texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, kSurfaceWidth, kSurfaceHeight);
  if (!texture_ && format != SDL_PIXELFORMAT_ARGB8888) {
    format = SDL_PIXELFORMAT_ARGB8888;
    texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, kSurfaceWidth, kSurfaceHeight);
  }
  if (!texture_) return false;
  if (format != lutFormat_) {
    // Every 16-bit pixel value in the texture's 32-bit form.
    SDL_PixelFormat* pf = SDL_AllocFormat(format);
    if (!pf) return false;
    rgb565ToArgb_.resize(65536);
    for (std::uint32_t p = 0; p < 65536; ++p) {
      const Rgb888 c = FromRgb565(static_cast<std::uint16_t>(p));
      rgb565ToArgb_[p] = SDL_MapRGBA(pf, c.r, c.g, c.b, 255);
    }
    SDL_FreeFormat(pf);
    lutFormat_ = format;
  }
  lost_ = false;
  return true;
}

void SdlPresenter::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
  haveFrame_ = false;
}

void SdlPresenter::DestroyWindow() {
  Close();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

bool SdlPresenter::Ready() {
  if (!window_) return false;
  if (path_ == PresentPath::WindowSurface) return true;  // the surface is (re)made when presenting
  if (lost_ || !renderer_ || !texture_) {
    Close();
    if (!CreateRenderer()) {
      Close();
      return false;
    }
    sendWhole_ = true;
  }
  return true;
}

void SdlPresenter::Repaint() {
  sendWhole_ = true;
  if (!window_ || !haveFrame_) return;
  if (path_ == PresentPath::WindowSurface) {
    PresentToSurface(changes_.Last());
  } else if (renderer_ && texture_ && !lost_) {
    Show();
    sendWhole_ = false;
  }
}

void SdlPresenter::Present(const BackSurface& surface) {
  if (path_ == PresentPath::WindowSurface) {
    PresentToSurface(surface.Pixels());
  } else {
    PresentToRenderer(surface.Pixels());
  }
}

void SdlPresenter::PresentToSurface(const std::uint16_t* pixels) {
  update_.clear();
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (!screen) return;
  if (screen != lastSurface_ || screen->w != lastWidth_ || screen->h != lastHeight_) sendWhole_ = true;
  const std::vector<PixelRect>& changed = changes_.Update(pixels);
  if (!sendWhole_ && changed.empty()) return;  // the screen already shows this frame

  if (sendWhole_) {
    // The picture goes where the window really is: SDL's surface may be
    // larger than the window when a full-screen request was not carried out.
    outWidth_ = screen->w;
    outHeight_ = screen->h;
    int w = 0, h = 0;
    if (X11WindowSize(window_, w, h) && w > 0 && h > 0) {
      outWidth_ = std::min(w, screen->w);
      outHeight_ = std::min(h, screen->h);
    }
  }
  const std::optional<PixelLayout> layout = LayoutOf(screen->format);
  pass_.Configure(outWidth_, outHeight_, layout.value_or(PixelLayout{}));
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
  std::uint32_t* out = static_cast<std::uint32_t*>(screen->pixels);
  int pitch = screen->pitch;
  if (!layout) {
    // A window format the pass cannot write: through a 32-bit copy.
    scratch_.resize(static_cast<std::size_t>(screen->w) * screen->h);
    out = scratch_.data();
    pitch = screen->w * 4;
  }
  written_.clear();
  if (sendWhole_) {
    pass_.RenderAll(changes_.Last(), out, pitch, written_);
  } else {
    pass_.Render(changes_.Last(), out, pitch, changed, written_);
  }
  for (const PixelRect& r : written_) {
    if (!layout) {
      SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888,
                        reinterpret_cast<const std::uint8_t*>(scratch_.data()) + static_cast<std::size_t>(r.y) * pitch + r.x * 4,
                        pitch, screen->format->format,
                        static_cast<std::uint8_t*>(screen->pixels) + static_cast<std::size_t>(r.y) * screen->pitch +
                            r.x * screen->format->BytesPerPixel,
                        screen->pitch);
    }
    update_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
  }
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  if (SDL_UpdateWindowSurfaceRects(window_, update_.data(), static_cast<int>(update_.size())) != 0) {
    sendWhole_ = true;  // try the whole frame again next time
    return;
  }
  lastSurface_ = screen;
  lastWidth_ = screen->w;
  lastHeight_ = screen->h;
  sendWhole_ = false;
  haveFrame_ = true;
}

void SdlPresenter::PresentToRenderer(const std::uint16_t* pixels) {
  update_.clear();
  const std::vector<PixelRect>& changed = changes_.Update(pixels);
  if (!sendWhole_ && changed.empty()) return;  // nothing new to show
  if (directUpload_) {
    if (SDL_UpdateTexture(texture_, nullptr, pixels, kSurfaceWidth * 2) != 0) {
      lost_ = true;
      return;
    }
  } else {
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) != 0) {
      lost_ = true;
      return;
    }
    for (int y = 0; y < kSurfaceHeight; ++y) {
      auto* dst =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + static_cast<std::size_t>(y) * pitch);
      const std::uint16_t* row = pixels + static_cast<std::size_t>(y) * kSurfaceWidth;
      for (int x = 0; x < kSurfaceWidth; ++x) dst[x] = rgb565ToArgb_[row[x]];
    }
    SDL_UnlockTexture(texture_);
  }
  Show();
  sendWhole_ = false;
  haveFrame_ = true;
}

void SdlPresenter::Show() {
  // Letterboxed from the renderer's real output size, so a full-screen
  // request the desktop ignored still shows the whole picture.
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  pass_.Configure(w, h, PixelLayout{});
  const PixelRect& p = pass_.Picture();
  SDL_SetTextureScaleMode(texture_, pass_.WholeFactor() ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect dst{p.x, p.y, p.w, p.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  update_.assign(1, SDL_Rect{0, 0, w, h});
}

std::vector<PatternImage> LoadImageItems(const std::string& dir) {
  std::vector<PatternImage> images;
  for (const ImageItem& item : kImageItems) {
    const std::string path = dir + "/" + item.file;
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    SDL_Surface* rgb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    if (!rgb) {
      throw DisplayError(Utf8ToCp932("画像ファイルを読み込めません: " + path).value_or(Sjis("画像ファイルを読み込めません")));
    }
    PatternImage image;
    image.width = rgb->w;
    image.height = rgb->h;
    image.patternWidth = std::min(item.PatternWidth, rgb->w);
    image.patternHeight = std::min(item.PatternHeight, rgb->h);
    image.transparent = item.Transparent;
    image.key = ToRgb565(item.TransparentColor);
    image.pixels.resize(static_cast<std::size_t>(rgb->w) * rgb->h);
    SDL_LockSurface(rgb);
    for (int y = 0; y < rgb->h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(rgb->pixels) +
                                                               static_cast<std::size_t>(y) * rgb->pitch);
      for (int x = 0; x < rgb->w; ++x) {
        const std::uint32_t p = row[x];
        image.pixels[static_cast<std::size_t>(y) * rgb->w + x] =
            ToRgb565(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p));
      }
    }
    SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    images.push_back(std::move(image));
  }
  return images;
}

SdlSound::~SdlSound() { Close(); }

void SdlSound::Open(const std::string& dir) {
  if (open_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(16);
  for (const WaveItem& item : kWaveItems) {
    const std::string path = dir + "/" + item.file;
    chunks_.push_back(Mix_LoadWAV(path.c_str()));  // a missing sound stays silent
  }
  open_ = true;
}

void SdlSound::Close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (Mix_Chunk* c : chunks_) {
    if (c) Mix_FreeChunk(c);
  }
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

void SdlSound::PlaySound(int item) {
  if (!open_ || item < 0 || item >= static_cast<int>(chunks_.size()) || !chunks_[item]) return;
  // A finished channel is reused; when every channel still sounds, add more.
  if (Mix_PlayChannel(-1, chunks_[item], 0) == -1) {
    Mix_AllocateChannels(Mix_AllocateChannels(-1) + 16);
    Mix_PlayChannel(-1, chunks_[item], 0);
  }
}

}  // namespace hk
