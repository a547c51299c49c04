// Whether to ask for the terminal's default background, and what its answer says.
#include "background.h"

#include <cstring>

namespace titscr {

bool BackgroundProbe::WorthAsking(const TermCaps& caps) {
  return caps.palette != Palette::None && (!caps.bce || caps.xt);
}

bool BackgroundProbe::Dark(const KeyDecoder::Rgb& c) {
  // The limit is about 0.502 on components that run from 0 to 1; pure green, at 0.7152, counts as
  // light.
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b <= 128.0 / 255;
}

bool BackgroundProbe::DarkWhenSilent(const char* term, const char* tmux, const char* sty) {
  const bool screen = term && std::strncmp(term, "screen", 6) == 0;
  return screen && sty && *sty && !InsideTmux(term, tmux, sty);
}

std::optional<bool> BackgroundProbe::DarkByColorFgBg(const char* colorfgbg) {
  if (!colorfgbg) return std::nullopt;
  // The last field is the background, so "15;default;0" gives 0.
  const char* bg = std::strrchr(colorfgbg, ';');
  if (!bg || !bg[1]) return std::nullopt;
  int index = 0;
  for (const char* p = bg + 1; *p; ++p) {
    // Checking the range before multiplying keeps index at 2559 or less, so a long run of digits
    // cannot overflow it.
    if (*p < '0' || *p > '9' || index > 255) return std::nullopt;
    index = index * 10 + (*p - '0');
  }
  if (index > 15) return std::nullopt;
  return index <= 6 || index == 8;
}

std::optional<bool> BackgroundProbe::Take(const KeyDecoder::Rgb& colour) {
  // An unasked answer leaves answered_ alone, so a question put later is still awaited.
  if (!asked_) return std::nullopt;
  answered_ = true;
  return Dark(colour);
}

}  // namespace titscr
