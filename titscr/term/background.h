// Internal header, not installed.
// The terminal's default background colour, asked for once at the start: where it is dark, PC
// black is drawn as that default (see Renderer::SetDarkDefault).
//
// Failure: none; a terminal that never answers leaves the default unknown, and black is drawn as
// black.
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

  // The query went out.
  void Asked() { asked_ = true; }
  // A colour answer came, whenever it comes: whether the default is dark, or nothing when the
  // question was never put (an answer nobody asked for).
  std::optional<bool> Take(const KeyDecoder::Rgb& colour) const;

 private:
  bool asked_ = false;
};

}  // namespace titscr
