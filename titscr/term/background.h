// Internal header, not installed.
// The terminal's default background colour, asked for once at the start and taken whenever the
// answer comes: where it is dark, PC black is drawn as that default (see
// Renderer::SetDarkDefault). Where no answer comes, COLORFGBG (set by several terminals and
// inherited by multiplexers) stands in for it.
//
// Failure: none; a terminal that never answers and says nothing in COLORFGBG leaves the default
// unknown, and black is drawn as black.
#pragma once

#include <optional>
#include <string_view>

#include "keydecode.h"
#include "termcaps.h"

namespace titscr {

class BackgroundProbe {
 public:
  // The query for the default background colour.
  static constexpr std::string_view kQuery = "\x1b]11;?\x1b\\";

  // Whether a terminal with `caps` is asked: the default matters where the terminal cannot erase
  // in a colour of its own, and saves colours after each reset elsewhere; only terminals that
  // take the query are asked (the Linux console would show its text), and none without colours.
  static bool WorthAsking(const TermCaps& caps);
  // Whether a colour is dark enough to stand for black: no lighter than a mid grey (#808080), by
  // its luma on the terminal's own scale. Dark themes lie well below (#1d1f21 0.12, Breeze's
  // #232627 0.15, #2c2c2c 0.17, #404040 0.25), light ones well above (0.9 and more).
  static bool Dark(const KeyDecoder::Rgb& c);

  // Whether COLORFGBG ("fg;bg" or "fg;default;bg") names a dark background: one of the
  // terminal's colours 0-6 or 8; nothing when it names none (unset, "default", not a number).
  static std::optional<bool> DarkByColorFgBg(const char* colorfgbg);

  // Whether a terminal that neither answers nor says anything in COLORFGBG is taken as dark: inside
  // GNU screen (TERM screen*, STY set, not in tmux), which erases in the default background, so
  // that black drawn by hand costs every blank written, half again the bytes of a repaint. What
  // the program may assume there: the terminals that answer no colour query (the Linux console,
  // st, mosh, tmux before 3.4 around screen) have a dark background unless their theme is
  // changed, and a late answer that says light still turns black back to black drawn by hand.
  // Null for a variable that is not set.
  static bool DarkWhenSilent(const char* term, const char* tmux, const char* sty);

  // The query went out.
  void Asked() { asked_ = true; }
  // A colour answer came, whenever it comes: whether the default is dark, or nothing when the
  // question was never put (an answer nobody asked for).
  std::optional<bool> Take(const KeyDecoder::Rgb& colour);
  // Whether the question was put and has not been answered yet.
  bool Awaited() const { return asked_ && !answered_; }

 private:
  bool asked_ = false;
  bool answered_ = false;
};

}  // namespace titscr
