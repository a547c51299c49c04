// The codes of the screen: the PC's sixteen text colours, as every writing operation and every
// device takes them, and the bytes that act on the screen when written.
//
// Failure: none; these are constants.
#pragma once

namespace titscr {

// PC text colours; Blink is added to a colour.
enum Color : int {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
  Blink = 128,
};

// The bytes that act on the screen when written instead of showing a glyph.
namespace control {
constexpr char Bell = 7, Back = 8, LineFeed = 10, Return = 13;
}
// Whether writing `c` rings the bell or moves the cursor instead of showing a glyph.
constexpr bool ActsOnScreen(char c) {
  return c == control::Bell || c == control::Back || c == control::LineFeed || c == control::Return;
}

}  // namespace titscr
