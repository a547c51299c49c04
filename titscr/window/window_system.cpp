// The window system beneath SDL: the display's descriptor and its bell.
#include "window_system.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include "sdl_api.h"

namespace titscr {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// `window`'s X display, or null.
Display* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (Sdl().GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    return info.info.x11.display;
  return nullptr;
}
#endif

}  // namespace

int DisplayFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Display* d = XDisplayOf(window)) return ConnectionNumber(d);
#else
  (void)window;
#endif
  return -1;
}

void RingBell(SDL_Window* window, int times) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Xlib is SDL's to load; its bell is taken from it the first time, as SDL takes its functions.
  using BellFn = int (*)(Display*, int);
  using FlushFn = int (*)(Display*);
  static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  static const auto bell = xlib ? reinterpret_cast<BellFn>(dlsym(xlib, "XBell")) : nullptr;
  static const auto flush = xlib ? reinterpret_cast<FlushFn>(dlsym(xlib, "XFlush")) : nullptr;
  Display* d = bell && flush ? XDisplayOf(window) : nullptr;
  if (!d) return;
  for (int i = 0; i < times; ++i) bell(d, 0);
  flush(d);
#else
  (void)window;
  (void)times;
#endif
}

}  // namespace titscr
