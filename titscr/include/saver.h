// The screen saver: one random digit a second on a blank screen until a key is pressed.
#pragma once

namespace titscr {

void ScreenSaver();

}  // namespace titscr
