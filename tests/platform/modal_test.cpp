// Message boxes and the submission dialog belong to the game window on X11:
// transient for it (the window manager keeps them above it and gives them its
// keys) and modal.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>

#include "app/modal.h"
#include "ranking/platform/submission_window.h"
#include "records/records.h"

namespace hk {
namespace {

// The window named by WM_TRANSIENT_FOR of `window`, or 0.
unsigned long TransientFor(GtkWidget* window) {
  GdkAtom type{};
  gint format = 0, length = 0;
  guchar* data = nullptr;
  unsigned long owner = 0;
  if (gdk_property_get(gtk_widget_get_window(window), gdk_atom_intern_static_string("WM_TRANSIENT_FOR"),
                       GDK_NONE, 0, 1, FALSE, &type, &format, &length, &data) &&
      data && format == 32 && length >= static_cast<gint>(sizeof(long))) {
    std::memcpy(&owner, data, sizeof owner);
  }
  g_free(data);
  return owner;
}

TEST(Modal, BoxesAndTheDialogAreTransientForAndModalToTheGameWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || !gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display; run under xvfb-run";
  ASSERT_EQ(SDL_VideoInit("x11"), 0) << SDL_GetError();
  SDL_Window* game = SDL_CreateWindow("game", 0, 0, 640, 480, 0);
  ASSERT_NE(game, nullptr) << SDL_GetError();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(game, &info));

  EXPECT_EQ(GameWindowForDialogs(), nullptr);  // none set yet
  SetGameWindow(game);
  GdkWindow* owner = GameWindowForDialogs();
  ASSERT_NE(owner, nullptr);

  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "x");
  MakeTransientFor(GTK_WINDOW(box), owner);
  EXPECT_EQ(TransientFor(box), info.info.x11.window);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
  gtk_widget_destroy(box);

  Records records;
  SubmissionWindowOptions options;
  options.owner = owner;
  {
    SubmissionWindow dialog(records, options);
    EXPECT_EQ(TransientFor(dialog.window()), info.info.x11.window);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog.window())));
  }

  g_object_unref(owner);
  SetGameWindow(nullptr);
  SDL_DestroyWindow(game);
  SDL_VideoQuit();
}

}  // namespace
}  // namespace hk
