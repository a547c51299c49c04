// The window system beneath SDL: the display's descriptor and its bell.
#include "window_system.h"

#include <SDL_syswm.h>

namespace titscr {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// `window`'s X display, or null.
Display* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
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

void RingBell(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(TITSCR_XLIB)
  if (Display* d = XDisplayOf(window)) {
    XBell(d, 0);
    XFlush(d);
  }
#else
  (void)window;
#endif
}

}  // namespace titscr
