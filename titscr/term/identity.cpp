// What the terminal's answer to the identity query says of the colours it takes.
#include "identity.h"

namespace titscr {

std::optional<Shades> IdentityProbe::Take(const KeyDecoder::Answer::Who& who) {
  if (!asked_) return std::nullopt;
  asked_ = false;  // only the answer to our one question
  const auto shades = ShadesAnswered(who.type, who.version, who.cartridge);
  if (shades && themes_own_) return Shades::Terminal;
  return shades;
}

}  // namespace titscr
