/*
 * Probes whether rendering will use hardware. It checks the window's X display for the DRI3 or
 * DRI2 extension, reads the window's size from X itself, looks for a usable DRM render node, and
 * spots software rasterisers in a GL renderer string or in Mesa's environment variables. The
 * functions share no state and can be called in any order. Each answers false when it cannot tell,
 * and the two X11 checks always do so in builds without SDL's X11 driver.
 */
#include "media/sdl/gl_probe.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace hk {

bool X11DirectRendering(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version field filled in before the call, or it fails.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(info.info.x11.display, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(info.info.x11.display, "DRI2", &opcode, &event, &error);
#else
  (void)window;
  return false;
#endif
}

bool X11WindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
#else
  (void)window;
  (void)width;
  (void)height;
  return false;
#endif
}

bool RenderNodeAvailable() {
  // The eight render nodes renderD128 to renderD135 are tried. Any one that can be both read and
  // written is enough.
  for (int i = 128; i < 136; ++i) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/dri/renderD%d", i);
    if (access(path, R_OK | W_OK) == 0) return true;
  }
  return false;
}

bool IsSoftwareRasteriser(const char* glRenderer) {
  if (!glRenderer) return false;
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(glRenderer, name)) return true;
  }
  return false;
}

bool SoftwareGlRequested() {
  const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  // Any non-empty value other than "0" or "false" counts as a request, so "1" and "yes" both do.
  if (always && *always && std::strcmp(always, "0") != 0 && std::strcmp(always, "false") != 0) return true;
  for (const char* var : {"GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE"}) {
    const char* v = std::getenv(var);
    if (v && (std::strstr(v, "llvmpipe") || std::strstr(v, "softpipe") || std::strstr(v, "swrast"))) return true;
  }
  return false;
}

}  // namespace hk
