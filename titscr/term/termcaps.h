// Internal header, not installed.
// The terminal's capabilities: its own control strings and traits, read from its terminfo entry.
//
// Failure: none; a capability the entry lacks is an empty string or false.
#pragma once

#include <string>

namespace titscr {

// A string capability of the terminal curses has set up, without its "$<...>" padding (which only
// tputs understands); empty when the terminal has none.
std::string TerminfoString(const char* name);

// How a terminal shows the PC colours: sixteen colours, eight with bold for the bright ones, or
// no colours (bold for the bright ones).
enum class Palette { Sixteen, EightAndBold, None };

// The palette of a terminal with `colours` colours and `pairs` colour pairs (negative: none),
// which can set its foreground and background (`settable`).
Palette PaletteOf(int colours, int pairs, bool settable);

// A capability's control string with its parameters filled in; empty when the terminal lacks it.
std::string Expand(const std::string& cap, int a);
std::string Expand(const std::string& cap, int a, int b);

// The terminal's own control strings and traits, from its terminfo entry.
struct TermCaps {
  Palette palette = Palette::None;
  bool bce = false;   // erasing fills with the pen's background
  bool am = false;    // writing the last column moves to the next row
  bool xenl = false;  // ...only when the next character comes
  bool xt = false;    // understands xterm's control strings, its colour queries among them
  std::string cup, clear, el, sgr0, bold, blink, setaf, setab, csr, indn, ind, cr, cub1, cuu1, cuf,
      cub, cuu, cud, hpa, vpa, rmam, smam, bel, smcup;
  std::string smul, rev;  // underline and reverse, which stand in for blue without colours

  // The strings and palette of the terminal curses has set up (the current terminfo entry).
  static TermCaps Load();
  // The strings and palette of the terminal type `term` from the terminfo database; empty
  // strings when the type is unknown.
  static TermCaps Of(const char* term);
};

}  // namespace titscr
