/* Loaded with LD_PRELOAD by desktop_compare.py: writes the monotonic time in
 * microseconds of every frame a program hands to the screen, one line per
 * call, to the file named by PRESENT_PROBE_LOG. Covers SDL2 (renderer, window
 * surface, OpenGL) and SDL 1.2 (flip, rectangle updates). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

/* Holds -2 until the first call has read PRESENT_PROBE_LOG, then -1 when logging is off (no
   variable, a failed open or a failed write) or the open log descriptor. */
static int probe_fd = -2;

static void note(const char *what) {
  /* The log is opened lazily on the first present, so the environment is read only once and a
     program that never presents opens nothing. */
  if (probe_fd == -2) {
    const char *path = getenv("PRESENT_PROBE_LOG");
    probe_fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (probe_fd < 0) return;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[64];
  /* Microseconds are seconds times a million plus nanoseconds divided by 1000: 12 s and 345678901
     ns give 12345678. */
  int n = snprintf(line, sizeof line, "%lld %s\n", (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000, what);
  /* One failed write turns logging off for the rest of the run. */
  if (write(probe_fd, line, (size_t)n) < 0) probe_fd = -1;
}

/* Defines a function with the SDL name, which LD_PRELOAD puts ahead of SDL's own; it finds the
   next definition once with dlsym(RTLD_NEXT) and keeps it in a static. It calls that definition
   and notes the call only after it returns, so the time marks the end of the present. `params` and
   `args` are the parenthesised parameter and argument lists. */
#define WRAP(ret, name, params, args)                                  \
  ret name params {                                                    \
    static ret(*real) params;                                          \
    if (!real) *(void **)&real = dlsym(RTLD_NEXT, #name);              \
    ret r = real args;                                                 \
    note(#name);                                                       \
    return r;                                                          \
  }
/* The same wrapper for functions that return nothing. */
#define WRAP_VOID(name, params, args)                                  \
  void name params {                                                   \
    static void(*real) params;                                         \
    if (!real) *(void **)&real = dlsym(RTLD_NEXT, #name);              \
    real args;                                                         \
    note(#name);                                                       \
  }

/* SDL2 */
WRAP_VOID(SDL_RenderPresent, (void *r), (r))
WRAP(int, SDL_UpdateWindowSurface, (void *w), (w))
int SDL_UpdateWindowSurfaceRects(void *w, const int *rects, int n) {
  static int (*real)(void *, const int *, int);
  if (!real) *(void **)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  int r = real(w, rects, n);
  long area = 0;
  /* Rectangles 640x40 and 100x20 give an area of 25600 + 2000 = 27600, logged as
     "SDL_UpdateWindowSurfaceRects 2 27600". */
  for (int i = 0; i < n; ++i) area += (long)rects[4 * i + 2] * rects[4 * i + 3]; /* SDL_Rect: x, y, w, h */
  char what[64];
  snprintf(what, sizeof what, "SDL_UpdateWindowSurfaceRects %d %ld", n, area);
  note(what);
  return r;
}
WRAP_VOID(SDL_GL_SwapWindow, (void *w), (w))
/* SDL 1.2 */
WRAP(int, SDL_Flip, (void *s), (s))
WRAP_VOID(SDL_UpdateRect, (void *s, int x, int y, unsigned w, unsigned h), (s, x, y, w, h))
WRAP_VOID(SDL_UpdateRects, (void *s, int n, void *rects), (s, n, rects))
