// The terminal's capabilities as its terminfo entry describes them.
#include "termcaps.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace titscr {
namespace {

// A string capability of the current terminal, or empty when it has none.
std::string Str(const char* name) {
  const char* s = tigetstr(name);
  // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
  // capability; both end up empty here. Padding stays in, since a string with parameters must be
  // filled in before it is stripped.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

bool Flag(const char* name) {
  // A name that is no flag gives -1, which a plain truth test would take for a set flag.
  return tigetflag(name) > 0;
}

// Drops the "$<...>" padding, which only tputs understands; nothing here needs the delay.
std::string WithoutPadding(const char* s) {
  std::string out;
  for (; s && *s; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      // The closing bracket is looked for first: "ab$<5>c" becomes "abc", while a "$<" that is
      // never closed is copied as it stands.
      const char* close = s;
      while (*close && *close != '>') ++close;
      if (*close) {
        // Leaves s on the ">", which the loop's own step then passes.
        s = close;
        continue;
      }
    }
    out.push_back(*s);
  }
  return out;
}

}  // namespace

std::string TerminfoString(const char* name) {
  return WithoutPadding(Str(name).c_str());
}

Palette PaletteOf(int colours, int pairs, bool settable) {
  if (!settable) return Palette::None;
  // Both numbers must be large enough: 8 colours with 64 pairs give EightAndBold, and so do 16
  // colours with only 16 pairs. The -1 that tigetnum gives for a missing number fails both tests.
  if (colours >= 16 && pairs > 16) return Palette::Sixteen;
  if (colours >= 8 && pairs > 8) return Palette::EightAndBold;
  return Palette::None;
}

Shades ShadesOf(int colours, bool direct) {
  if (direct) return Shades::Direct;
  return colours >= 256 ? Shades::Cube : Shades::Terminal;
}

Shades ChosenShades(Shades offered, const char* term, const char* colorterm, const char* palette) {
  const auto is = [](const char* v, const char* what) { return v && std::strcmp(v, what) == 0; };
  // Tested first, so that the user's choice wins over COLORTERM and the entry alike.
  if (is(palette, "terminal")) return Shades::Terminal;
  // Only the first six characters count, so screen-256color is matched too; it loses COLORTERM's
  // word but keeps the shades its entry offers.
  const bool screen = term && std::strncmp(term, "screen", 6) == 0;
  if (!screen && (is(colorterm, "truecolor") || is(colorterm, "24bit"))) return Shades::Direct;
  return offered;
}

std::optional<Shades> ShadesSaid(const char* term, const char* xterm_version, const char* colorterm,
                                 const char* tmux, const char* sty) {
  if (!WorthAskingWho(term, tmux, sty)) return std::nullopt;
  if (colorterm &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return Shades::Direct;
  int patch = 0;
  // "XTerm(390)" reads as 390 and passes; another form, or a patch of 0, says nothing.
  if (!xterm_version || std::sscanf(xterm_version, "XTerm(%d)", &patch) != 1 || patch <= 0)
    return std::nullopt;
  return Shades::Cube;
}

bool WorthAskingWho(const char* term, const char* tmux, const char* sty) {
  const auto set = [](const char* v) { return v && *v; };
  return term && std::strncmp(term, "xterm", 5) == 0 && !set(tmux) && !set(sty);
}

std::optional<Shades> ShadesAnswered(int type, int version, int cartridge) {
  if (type == 41 && version > 0) return Shades::Cube;
  if (type == 0 && version == 115 && cartridge == 0) return Shades::Direct;
  return std::nullopt;
}

bool InsideTmux(const char* term, const char* tmux, const char* sty) {
  const auto starts = [&](const char* prefix) {
    return term && std::strncmp(term, prefix, std::strlen(prefix)) == 0;
  };
  if (starts("tmux")) return true;
  // TMUX alone is not enough under a screen type: with STY set as well, the answer is no.
  return starts("screen") && tmux && *tmux && !(sty && *sty);
}

TermCaps TermCaps::Load() {
  TermCaps c;
  c.bce = Flag("bce");
  c.am = Flag("am");
  c.xenl = Flag("xenl");
  c.xt = Flag("XT");
  auto plain = [](const char* name) { return TerminfoString(name); };
  // Strings that take parameters are kept raw through Str, for Expand strips their padding after
  // filling them in; those without parameters are stripped once, here.
  c.cup = Str("cup");
  c.clear = plain("clear");
  c.el = plain("el");
  c.sgr0 = plain("sgr0");
  c.bold = plain("bold");
  c.blink = plain("blink");
  c.setaf = Str("setaf");
  c.setab = Str("setab");
  c.csr = Str("csr");
  c.indn = Str("indn");
  c.ind = plain("ind");
  c.cr = plain("cr");
  c.cub1 = plain("cub1");
  c.cuu1 = plain("cuu1");
  c.cuf = Str("cuf");
  c.cub = Str("cub");
  c.cuu = Str("cuu");
  c.cud = Str("cud");
  c.hpa = Str("hpa");
  c.vpa = Str("vpa");
  c.rmam = plain("rmam");
  c.smam = plain("smam");
  c.bel = plain("bel");
  if (c.bel.empty()) c.bel = "\a";
  c.smcup = plain("smcup");
  c.smul = plain("smul");
  c.rev = plain("rev");
  // Reads setaf and setab, so it must come after they are loaded.
  c.palette =
      PaletteOf(tigetnum("colors"), tigetnum("pairs"), !c.setaf.empty() && !c.setab.empty());
  // RGB is a flag in some entries and a number of bits in others.
  c.shades = ShadesOf(tigetnum("colors"), Flag("RGB") || tigetnum("RGB") > 0 || Flag("Tc"));
  return c;
}

TermCaps TermCaps::InUse(const char* term) {
  TermCaps caps = Load();
  const char* tmux = std::getenv("TMUX");
  const char* sty = std::getenv("STY");
  if (InsideTmux(term, tmux, sty)) caps.bce = true;
  // Eight colours by the entry, more by the terminal's own word: the table's entries and direct
  // colours are named by their own control strings, which the entry's cannot name.
  if (caps.palette == Palette::EightAndBold) {
    // Taking sets sixteen colours, so this has to precede the NO_COLOR test, which could otherwise
    // be undone.
    if (const auto said =
            ShadesSaid(term, std::getenv("XTERM_VERSION"), std::getenv("COLORTERM"), tmux, sty))
      caps = caps.Taking(*said);
  }
  // Any value but an empty one asks for no colour (no-color.org).
  if (const char* no_color = std::getenv("NO_COLOR"); no_color && *no_color)
    caps.palette = Palette::None;
  // Comes last so that TITSCR_PALETTE also overrides shades that Taking has just set.
  caps.shades =
      ChosenShades(caps.shades, term, std::getenv("COLORTERM"), std::getenv("TITSCR_PALETTE"));
  return caps;
}

TermCaps TermCaps::Taking(Shades shades) const {
  TermCaps c = *this;
  c.palette = Palette::Sixteen;
  c.shades = shades;
  // %p1%d prints the first parameter in decimal: Expand with 9 gives ESC[38;5;9m.
  c.setaf = "\x1b[38;5;%p1%dm";
  c.setab = "\x1b[48;5;%p1%dm";
  return c;
}

TermCaps TermCaps::Of(const char* term) {
  // Loaded only long enough to copy its strings; the terminal in use, if any, stays current.
  TERMINAL* const in_use = cur_term;
  int err = 0;
  // With a place for the error, setupterm returns on an unknown type instead of ending the
  // program.
  if (setupterm(term, STDOUT_FILENO, &err) != OK) {
    set_curterm(in_use);
    return {};
  }
  TermCaps caps = Load();
  // set_curterm returns the entry it replaces, so the loaded one is freed only after the former is
  // current again.
  del_curterm(set_curterm(in_use));
  return caps;
}

std::string Expand(const std::string& cap, int a) {
  if (cap.empty()) return {};
  // The result is copied into a string of its own, so a later tiparm call cannot change it.
  return WithoutPadding(tiparm(cap.c_str(), a));
}

std::string Expand(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  // The capability itself says how the numbers are used: with "\x1b[%i%p1%d;%p2%dH", 4 and 9 give
  // ESC[5;10H, as %i adds one to both.
  return WithoutPadding(tiparm(cap.c_str(), a, b));
}

}  // namespace titscr
