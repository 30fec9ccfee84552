// Message boxes and the submission dialog over the game window: they belong
// to it (transient for it and modal to it, so they stay above it and it takes
// no keys meanwhile), the keys that still reached it while one was open are
// dropped afterwards, and a quit signal closes every box and ends the game.
#pragma once

#include <SDL.h>
#include <gtk/gtk.h>

namespace hk {

// SIGTERM, SIGINT and SIGHUP end the game as closing its window does (the
// records are saved): the game is sent SDL_QUIT, every open box and the
// dialog are closed, a ranking send in progress is cut off, and no box opens
// any more (their messages go to standard error). Called at the start of
// each run of the game.
void InstallQuitSignals();
// True once a quit signal has arrived during this run.
bool QuitRequested();

// The game window that boxes and the dialog belong to; null while it is closed.
void SetGameWindow(SDL_Window* window);
// A GDK handle on the game window to make GTK windows transient for (on X11),
// or null. The caller releases it with g_object_unref.
GdkWindow* GameWindowForDialogs();
// Makes `window` (not yet shown) transient for and modal to `owner`.
void MakeTransientFor(GtkWindow* window, GdkWindow* owner);

// Drops the key and character events queued for the game window, typed on
// it while a box or the dialog was open: none of them may act afterwards.
void DropQueuedKeyEvents();

}  // namespace hk
