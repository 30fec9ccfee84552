// Cheap questions about the graphics stack, asked before any OpenGL driver
// is loaded: loading Mesa's software rasteriser alone costs tens of
// megabytes (libLLVM) and start-up time.
#pragma once

#include <SDL.h>

namespace hk {

// The X server behind the window offers direct rendering (DRI3 or DRI2),
// which a GPU driver needs; false for other video drivers and for virtual
// servers such as Xvfb.
bool X11DirectRendering(SDL_Window* window);
// The size of the X window as the X server has it. Without a window manager
// a full-screen request is not carried out, yet SDL then takes the window
// to be as large as the screen.
bool X11WindowSize(SDL_Window* window, int& width, int& height);
// A GPU render node (/dev/dri/renderD*) can be opened.
bool RenderNodeAvailable();
// The user asked Mesa for software rendering (LIBGL_ALWAYS_SOFTWARE,
// GALLIUM_DRIVER or MESA_LOADER_DRIVER_OVERRIDE naming a CPU rasteriser).
bool SoftwareGlRequested();
// GL_RENDERER text of a CPU rasteriser (llvmpipe, softpipe, swrast).
bool IsSoftwareRasteriser(const char* glRenderer);

}  // namespace hk
