// The screen saver: one random digit a second on a blank screen until a key is pressed. It cannot
// fail.
#pragma once

namespace titscr {

// Shows the saver's title, then a random digit a second until a key is pressed; takes that key.
void ScreenSaver();

}  // namespace titscr
