// Internal header, not installed: the file descriptor of a window's connection to its display,
// so that a wait can sleep in poll beside the signals' pipe and leave the connection unread while
// nothing arrives on it. Kept apart because SDL's system header brings in Xlib and its macros.
//
// Failure: -1 when the window's display has no such descriptor that we know of (any driver but
// X11's).
#pragma once

#include <SDL_video.h>

namespace titscr {

// The descriptor of `window`'s display connection, or -1.
int DisplayFd(SDL_Window* window);

}  // namespace titscr
