// Internal header, not installed: what the window asks of its window system directly, past SDL:
// the descriptor of its connection to the display, so that a wait can sleep in poll beside the
// signals' pipe and leave the connection unread while nothing arrives on it, the display's bell,
// and the loss of the display noted instead of ending the process. Kept apart because SDL's
// system header brings in Xlib and its macros.
//
// Failure: where the window's display is not X11's, DisplayFd gives -1, RingBell does nothing
// (as it does where Xlib's library cannot be loaded) and WatchForLoss watches nothing; where
// Xlib is older than 1.7 (no exit handler to take over), a lost display still ends the process
// as Xlib ends it.
#pragma once

#include <SDL_video.h>

namespace titscr {

// The descriptor of `window`'s display connection, or -1.
int DisplayFd(SDL_Window* window);

// Rings the display's bell `times` times, as a terminal rings it for each bell character: the
// desktop's sound, a flash or nothing, as its user chose.
void RingBell(SDL_Window* window, int times);

// From now on the loss of `window`'s X connection (the server gone, the client killed, a dropped
// forwarded link) is noted for DisplayLost instead of Xlib's ending the process with its own
// line and exit code 1; true when it is watched.
bool WatchForLoss(SDL_Window* window);
// Xlib's own handling back, for a display that is being closed as usual.
void StopWatchingForLoss();
// Whether the watched connection has been lost: nothing may be asked of the display after that
// (SDL's closing of the window would wait for an answer that never comes).
bool DisplayLost();

}  // namespace titscr
