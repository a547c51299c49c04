// Whether to ask for the terminal's default background, and what its answer says.
#include "background.h"

namespace titscr {

bool BackgroundProbe::WorthAsking(const TermCaps& caps) {
  return caps.palette != Palette::None && (!caps.bce || caps.xt);
}

bool BackgroundProbe::Dark(const KeyDecoder::Rgb& c) {
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b <= 128.0 / 255;
}

std::optional<bool> BackgroundProbe::Take(const KeyDecoder::Rgb& colour) const {
  if (!asked_) return std::nullopt;
  return Dark(colour);
}

}  // namespace titscr
