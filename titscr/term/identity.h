// Internal header, not installed.
// Who the terminal says it is, asked once at the start where its type says eight colours and the
// environment says nothing more (see WorthAskingWho): its answer may say that it takes the
// 256-colour table or direct colour after all (see ShadesAnswered), and the colours are then the
// PC's own. The answer comes before the status answer that ends the same frame, so the first
// frame waits no longer for it; one that comes later still turns the colours over.
//
// Failure: none; a terminal that does not answer, or whose answer names none known here to take
// more colours, keeps its eight.
#pragma once

#include <optional>
#include <string_view>

#include "keydecode.h"
#include "termcaps.h"

namespace titscr {

class IdentityProbe {
 public:
  // The query for the terminal's secondary device attributes.
  static constexpr std::string_view kQuery = "\x1b[>c";

  // The query went out; with `themes_own`, the theme's own sixteen colours are asked for
  // (TITSCR_PALETTE=terminal), which a terminal that takes more can show too.
  void Asked(bool themes_own) {
    asked_ = true;
    themes_own_ = themes_own;
  }
  // An identity answer came: the shades to draw with from now on, or nothing (not asked, the
  // first answer taken already, or a terminal not known to take more than eight colours).
  std::optional<Shades> Take(const KeyDecoder::Answer::Who& who);

 private:
  bool asked_ = false;
  bool themes_own_ = false;
};

}  // namespace titscr
