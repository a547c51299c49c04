// The keyboard's codes as ReadKey gives them: an ordinary key is its code page 437 byte; an
// extended key is 0, then its scan code from here. Only constants: nothing here can fail.
#pragma once

namespace titscr::scan {

constexpr char Nul = 3, F1 = 59, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77,
               End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;

}  // namespace titscr::scan
