// Internal header, not installed.
// The terminal's capabilities: its own control strings and traits, read from its terminfo entry.
//
// Failure: none; a capability the entry lacks is an empty string or false.
#pragma once

#include <optional>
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

// How the sixteen colours are named to a terminal that has them: as its own first sixteen, which
// its theme may make anything; as the entries of the standard 256-colour cube and grey ramp
// nearest the PC's values (within 10 on every channel); or as those values themselves.
enum class Shades { Terminal, Cube, Direct };

// The shades a terminal type offers: direct colour where its entry declares it (RGB, or tmux's
// Tc), the cube where it has 256 colours, else its own sixteen.
Shades ShadesOf(int colours, bool direct);

// The shades to draw with: the `offered` ones, direct colour also where COLORTERM says the
// terminal takes it (but not inside GNU screen, TERM screen*, which has none and inherits
// COLORTERM from the terminal around it), the terminal's own where TITSCR_PALETTE is "terminal".
// Null for a variable that is not set.
Shades ChosenShades(Shades offered, const char* term, const char* colorterm, const char* palette);

// The shades a terminal whose entry says eight colours takes after all, as it says of itself:
// xterm (XTERM_VERSION "XTerm(N)", which it exports to its shell) has the 256-colour table,
// whose entries nearest the PC's are named as on xterm-256color; COLORTERM "truecolor" or "24bit"
// says direct colour. Only for
// an xterm type outside a multiplexer (TMUX, STY unset), which would inherit both variables from
// the terminal around it. Nothing when nothing says so. Null for a variable that is not set.
std::optional<Shades> ShadesSaid(const char* term, const char* xterm_version, const char* colorterm,
                                 const char* tmux, const char* sty);

// Whether to ask the terminal who it is (its secondary device attributes) where its entry says
// eight colours and the environment says nothing more (see ShadesSaid): an xterm type outside a
// multiplexer, whose answer would be the multiplexer's. Over ssh or sudo, TERM goes along while
// XTERM_VERSION and COLORTERM stay behind. Null for a variable that is not set.
bool WorthAskingWho(const char* term, const char* tmux, const char* sty);

// The shades a terminal takes by its answer to that question ("CSI > type ; version ; cartridge
// c"), for the answers of terminals seen to take more than eight colours: xterm (41, its patch)
// the 256-colour table, as on xterm-256color; the terminals built on Konsole's emulation, which
// answer "0;115;0" (Konsole, qterminal, cool-retro-term), direct colour. Nothing for any other.
std::optional<Shades> ShadesAnswered(int type, int version, int cartridge);

// Whether the terminal is tmux, which erases in the pen's background although its entries (tmux*,
// screen*) do not say so: TERM tmux*, or screen* with TMUX set. Not where STY is set too, for
// GNU screen, which erases in its default background, may then be the one closest to the program.
// Null for a variable that is not set.
bool InsideTmux(const char* term, const char* tmux, const char* sty);

// A capability's control string with its parameters filled in; empty when the terminal lacks it.
std::string Expand(const std::string& cap, int a);
std::string Expand(const std::string& cap, int a, int b);

// The terminal's own control strings and traits, from its terminfo entry.
struct TermCaps {
  Palette palette = Palette::None;
  Shades shades = Shades::Terminal;  // with Palette::Sixteen only
  bool bce = false;                  // erasing fills with the pen's background
  bool am = false;                   // writing the last column moves to the next row
  bool xenl = false;                 // ...only when the next character comes
  bool xt = false;  // understands xterm's control strings, its colour queries among them
  std::string cup, clear, el, sgr0, bold, blink, setaf, setab, csr, indn, ind, cr, cub1, cuu1, cuf,
      cub, cuu, cud, hpa, vpa, rmam, smam, bel, smcup;
  std::string smul, rev;  // underline and reverse, which stand in for blue without colours

  // These caps with sixteen colours in `shades`, for a terminal whose entry says eight but which
  // takes more by its own word: its colours are named by their own control strings, which the
  // entry's cannot name.
  TermCaps Taking(Shades shades) const;

  // The strings and palette of the terminal curses has set up (the current terminfo entry).
  static TermCaps Load();
  // Those of the terminal curses has set up as the environment qualifies them for the terminal
  // type `term`: tmux's erase (TMUX, STY), no colours (NO_COLOR), the shades (COLORTERM,
  // TITSCR_PALETTE).
  static TermCaps InUse(const char* term);
  // The strings and palette of the terminal type `term` from the terminfo database; empty
  // strings when the type is unknown.
  static TermCaps Of(const char* term);
};

}  // namespace titscr
