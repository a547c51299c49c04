// The screen's text as a person copies it: UTF-8, one line a row, blanks at the ends of rows and
// blank rows at the bottom left out.
//
// Failure: none.
#pragma once

#include <string>

#include "screen.h"

namespace titscr {

// Rows of `s` joined by "\n", each shown through the code page 437 table.
std::string ScreenText(const Screen& s);

}  // namespace titscr
