// Internal header, not installed.
// The notice a device shows in place of the screen when its display is too small for it: what
// size to make it and how much is missing, so that the user can tell what to do.
//
// Failure: none.
#pragma once

#include <string>

namespace titscr {

// Whether a display of `cols` x `lines` cells is too small for a screen of `rows` rows.
bool TooSmall(int cols, int lines, int rows);

// The notice for a display of `cols` x `lines` cells and a screen of `rows` rows, a line of text
// for each row ("\n" between them).
std::string TooSmallNotice(int cols, int lines, int rows);

}  // namespace titscr
