#include <gtest/gtest.h>

#include <SDL.h>

#include "media/sdl/sdl_media.h"

namespace hk {
namespace {

// Lost textures or a reset renderer are rebuilt before the next frame.
TEST(SdlPresenter, RebuildsWhatWasLost) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    SdlPresenter presenter;
    EXPECT_FALSE(presenter.Ready());  // no window yet
    presenter.Open(false, "test");
    ASSERT_TRUE(presenter.Ready());
    BackSurface surface;
    surface.Fill(0xF800);
    presenter.Present(surface);
    presenter.MarkLost();
    EXPECT_TRUE(presenter.Ready());
    presenter.Present(surface);
    presenter.Close();  // the display was released: ready again only after rebuilding
    EXPECT_TRUE(presenter.Ready());
    presenter.DestroyWindow();
    EXPECT_FALSE(presenter.Ready());
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace hk
