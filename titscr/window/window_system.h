// Internal header, not installed: what the window asks of its window system directly, past SDL:
// the descriptor of its connection to the display, so that a wait can sleep in poll beside the
// signals' pipe and leave the connection unread while nothing arrives on it, and the display's
// bell. Kept apart because SDL's system header brings in Xlib and its macros.
//
// Failure: where the window's display is not X11's, DisplayFd gives -1 and RingBell does nothing
// (as it does where Xlib's library cannot be loaded).
#pragma once

#include <SDL_video.h>

namespace titscr {

// The descriptor of `window`'s display connection, or -1.
int DisplayFd(SDL_Window* window);

// Rings the display's bell `times` times, as a terminal rings it for each bell character: the
// desktop's sound, a flash or nothing, as its user chose.
void RingBell(SDL_Window* window, int times);

}  // namespace titscr
