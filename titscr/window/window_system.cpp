// The window system beneath SDL: the display's descriptor, its bell, and the loss of its
// connection.
#include "window_system.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <type_traits>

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

// The few functions of Xlib's the window calls past SDL. Xlib is SDL's to load; they are taken
// from it the first time, as SDL takes its functions. The exit handler came with Xlib 1.7.
struct Xlib {
  using IoErrorHandler = int (*)(Display*);
  using IoExitHandler = void (*)(Display*, void*);
  int (*bell)(Display*, int) = nullptr;
  int (*flush)(Display*) = nullptr;
  IoErrorHandler (*set_io_error_handler)(IoErrorHandler) = nullptr;
  void (*set_io_error_exit_handler)(Display*, IoExitHandler, void*) = nullptr;
};

const Xlib& X() {
  static const Xlib x = [] {
    Xlib found;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return found;
    auto take = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
    };
    take(found.bell, "XBell");
    take(found.flush, "XFlush");
    take(found.set_io_error_handler, "XSetIOErrorHandler");
    take(found.set_io_error_exit_handler, "XSetIOErrorExitHandler");
    return found;
  }();
  return x;
}

std::atomic<bool> lost{false};
Display* watched = nullptr;
Xlib::IoErrorHandler xlibs_handler = nullptr;  // the one in place before ours

// Xlib's handler for a broken connection: noted in place of Xlib's line. Returning hands over to
// the exit handler.
int NoteLoss(Display*) {
  lost.store(true);
  return 0;
}

// Called after that handler: returning, instead of exiting, leaves the program to end as after
// a hang-up. Xlib answers every later call on the connection at once.
void StayOn(Display*, void*) {
  lost.store(true);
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
  const Xlib& x = X();
  Display* d = x.bell && x.flush ? XDisplayOf(window) : nullptr;
  if (!d) return;
  for (int i = 0; i < times; ++i) x.bell(d, 0);
  x.flush(d);
#else
  (void)window;
  (void)times;
#endif
}

bool WatchForLoss(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  StopWatchingForLoss();
  lost.store(false);
  const Xlib& x = X();
  Display* d = x.set_io_error_handler && x.set_io_error_exit_handler ? XDisplayOf(window) : nullptr;
  if (!d) return false;
  watched = d;
  x.set_io_error_exit_handler(d, StayOn, nullptr);
  xlibs_handler = x.set_io_error_handler(NoteLoss);
  return true;
#else
  (void)window;
  return false;
#endif
}

void StopWatchingForLoss() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!watched) return;
  const Xlib& x = X();
  x.set_io_error_handler(xlibs_handler);
  // A lost connection is never used again, not even to put Xlib's exit back.
  if (!lost.load()) x.set_io_error_exit_handler(watched, nullptr, nullptr);
  watched = nullptr;
  xlibs_handler = nullptr;
#endif
}

bool DisplayLost() {
#if defined(SDL_VIDEO_DRIVER_X11)
  return lost.load();
#else
  return false;
#endif
}

}  // namespace titscr
