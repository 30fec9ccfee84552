/*
 * Keeps a quit flag and the game window so that GTK boxes can sit over the SDL game window and be
 * closed by a signal. g_unix_signal_add runs OnQuitSignal from the GLib main context rather than
 * inside the signal handler, so it may call SDL and GTK freely. That handler sets the flag, pushes
 * SDL_QUIT and ends every open GTK dialog or window. GameWindowForDialogs wraps the SDL window as
 * a foreign GdkWindow, and MakeTransientFor realizes the GTK window before attaching it to that
 * owner.
 */
#include "app/modal.h"

#include <SDL_syswm.h>
#include <glib-unix.h>
#if defined(GDK_WINDOWING_X11)
#include <gdk/gdkx.h>
#endif

#include <atomic>
#include <csignal>

namespace hk {
namespace {

std::atomic<bool> g_quitRequested{false};
SDL_Window* g_gameWindow = nullptr;

// Returning G_SOURCE_CONTINUE keeps the source, so later signals reach the game again. A
// DELETE_EVENT response ends a running gtk_dialog_run, such as the one in ShowErrorBox.
gboolean OnQuitSignal(gpointer) {
  g_quitRequested = true;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  if (!gdk_display_get_default()) return G_SOURCE_CONTINUE;  // GTK not started: no box or dialog is open
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (GTK_IS_DIALOG(w->data)) {
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_DELETE_EVENT);
    } else if (gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      gtk_window_close(GTK_WINDOW(w->data));
    }
  }
  // The list is the caller's to free; the windows in it are not.
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void InstallQuitSignals() {
  g_quitRequested = false;  // a new run of the game
  // The static guard keeps the handlers from being added a second time in a later run, while the
  // flag above is still reset on every call.
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, OnQuitSignal, nullptr);
}

bool QuitRequested() { return g_quitRequested; }

void SetGameWindow(SDL_Window* window) { g_gameWindow = window; }

GdkWindow* GameWindowForDialogs() {
#if defined(GDK_WINDOWING_X11)
  if (!g_gameWindow) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // Off X11 (for example under Wayland) there is no owner, and boxes are only modal.
  if (!SDL_GetWindowWMInfo(g_gameWindow, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return gdk_x11_window_foreign_new_for_display(display, info.info.x11.window);
#else
  return nullptr;
#endif
}

void MakeTransientFor(GtkWindow* window, GdkWindow* owner) {
  gtk_window_set_modal(window, TRUE);
  if (!owner) return;
  // Realizing creates the GdkWindow first; without it gtk_widget_get_window would give null here.
  gtk_widget_realize(GTK_WIDGET(window));
  gdk_window_set_transient_for(gtk_widget_get_window(GTK_WIDGET(window)), owner);
}

void DropQueuedKeyEvents() {
  // Pumping first moves events still waiting in the system queue into SDL's queue, so the flush
  // also drops them. The range covers SDL_KEYDOWN, SDL_KEYUP, SDL_TEXTEDITING and SDL_TEXTINPUT.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

}  // namespace hk
