#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "media/sdl/sdl_media.h"

namespace hk {
namespace {

class SdlPresenterTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
  void TearDown() override {
    unsetenv("SDL_RENDER_DRIVER");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

// The window's pixel at (x, y) as red, green and blue.
Rgb888 ScreenPixel(SDL_Window* window, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  Uint32 p = 0;
  std::memcpy(&p, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
              s->format->BytesPerPixel);
  Rgb888 c{};
  SDL_GetRGB(p, s->format, &c.r, &c.g, &c.b);
  return c;
}

bool Same(Rgb888 a, Rgb888 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Without a GPU the frame goes straight into the window surface: the first
// frame whole, then only what changed, and nothing at all for the same frame.
TEST_F(SdlPresenterTest, WindowSurfaceGetsOnlyWhatChanged) {
  SdlPresenter presenter;
  presenter.Open(false, "test");
  ASSERT_EQ(presenter.Path(), PresentPath::WindowSurface);
  ASSERT_TRUE(presenter.Ready());
  int w = 0, h = 0;
  SDL_GetWindowSize(presenter.Window(), &w, &h);
  ASSERT_EQ(w % 640, 0);
  ASSERT_EQ(h, w / 640 * 480);
  const int k = w / 640;

  BackSurface surface;
  surface.Fill(ToRgb565(clBlue));
  surface.Pixels()[5 * kSurfaceWidth + 7] = ToRgb565(0x00336699u);
  presenter.Present(surface);
  ASSERT_EQ(presenter.LastUpdate().size(), 1u);
  EXPECT_EQ(presenter.LastUpdate()[0].w, w);
  EXPECT_TRUE(Same(ScreenPixel(presenter.Window(), 7 * k, 5 * k), FromRgb565(ToRgb565(0x00336699u))));
  EXPECT_TRUE(Same(ScreenPixel(presenter.Window(), w - 1, h - 1), FromRgb565(ToRgb565(clBlue))));

  presenter.Present(surface);
  EXPECT_TRUE(presenter.LastUpdate().empty());  // nothing changed: nothing sent

  surface.Pixels()[100 * kSurfaceWidth + 200] = ToRgb565(clYellow);
  presenter.Present(surface);
  ASSERT_EQ(presenter.LastUpdate().size(), 1u);
  const SDL_Rect r = presenter.LastUpdate()[0];
  EXPECT_EQ(r.x, 200 * k);
  EXPECT_EQ(r.y, 100 * k);
  EXPECT_EQ(r.w * r.h, k * k);
  EXPECT_TRUE(Same(ScreenPixel(presenter.Window(), 200 * k, 100 * k), FromRgb565(ToRgb565(clYellow))));

  // A wider window: the picture keeps 4:3 between black bars, shown again at once.
  SDL_SetWindowSize(presenter.Window(), 1000, 600);
  presenter.Repaint();
  ASSERT_EQ(presenter.LastUpdate().size(), 1u);
  EXPECT_EQ(presenter.LastUpdate()[0].w, 1000);
  EXPECT_TRUE(Same(ScreenPixel(presenter.Window(), 99, 300), Rgb888{0, 0, 0}));    // left bar
  EXPECT_TRUE(Same(ScreenPixel(presenter.Window(), 900, 300), Rgb888{0, 0, 0}));   // right bar
  EXPECT_TRUE(Same(ScreenPixel(presenter.Window(), 500, 300), FromRgb565(ToRgb565(clBlue))));
  presenter.Present(surface);
  EXPECT_TRUE(presenter.LastUpdate().empty());
  presenter.DestroyWindow();
}

// SDL_RENDER_DRIVER names a renderer: it is used, rebuilt when lost, and the
// same frame is not presented twice.
TEST_F(SdlPresenterTest, RendererNamedByTheUserIsUsedAndRebuilt) {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  SdlPresenter presenter;
  EXPECT_FALSE(presenter.Ready());  // no window yet
  presenter.Open(false, "test");
  ASSERT_EQ(presenter.Path(), PresentPath::Renderer);
  ASSERT_TRUE(presenter.Ready());
  BackSurface surface;
  surface.Fill(0xF800);
  presenter.Present(surface);
  EXPECT_EQ(presenter.LastUpdate().size(), 1u);
  presenter.Present(surface);
  EXPECT_TRUE(presenter.LastUpdate().empty());
  presenter.MarkLost();
  EXPECT_TRUE(presenter.Ready());
  presenter.Present(surface);
  EXPECT_EQ(presenter.LastUpdate().size(), 1u);  // a rebuilt renderer gets the whole frame
  presenter.Close();  // the display was released: ready again only after rebuilding
  EXPECT_TRUE(presenter.Ready());
  presenter.DestroyWindow();
  EXPECT_FALSE(presenter.Ready());
}

}  // namespace
}  // namespace hk
