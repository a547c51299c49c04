// Making the control bytes of text from outside visible before it is echoed.
#include "visible.h"

#include <cstddef>

namespace titscr {

namespace {

// Writes byte `b` as \xHH.
void AppendEscaped(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// Whether `b` is a control byte of the C0 set or DEL.
bool Control(unsigned char b) {
  return b < 0x20 || b == 0x7f;
}

// The length of the well-formed UTF-8 character of a printable code point (no C1 control) that
// starts `rest`, or 0 when it starts with none.
std::size_t PrintableCharacter(std::string_view rest) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const auto follows = [&](std::size_t i, unsigned char lo, unsigned char hi) {
    return i < rest.size() && at(i) >= lo && at(i) <= hi;
  };
  const unsigned char b = at(0);
  if (b < 0x80) return Control(b) ? 0 : 1;
  // The C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
  if (b == 0xc2) return follows(1, 0xa0, 0xbf) ? 2 : 0;
  if (b >= 0xc3 && b <= 0xdf) return follows(1, 0x80, 0xbf) ? 2 : 0;
  // The second byte's range keeps out overlong forms and the surrogates.
  unsigned char lo = 0x80, hi = 0xbf;
  if (b == 0xe0) lo = 0xa0;
  if (b == 0xed) hi = 0x9f;
  if (b >= 0xe0 && b <= 0xef) return follows(1, lo, hi) && follows(2, 0x80, 0xbf) ? 3 : 0;
  if (b == 0xf0) lo = 0x90;
  if (b == 0xf4) hi = 0x8f;
  if (b >= 0xf0 && b <= 0xf4)
    return follows(1, lo, hi) && follows(2, 0x80, 0xbf) && follows(3, 0x80, 0xbf) ? 4 : 0;
  return 0;
}

}  // namespace

std::string Visible(std::string_view text, EchoedOn where) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (where == EchoedOn::Screen) {
      if (Control(b))
        AppendEscaped(out, b);
      else
        out += text[i];
      ++i;
      continue;
    }
    if (const std::size_t n = PrintableCharacter(text.substr(i))) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      AppendEscaped(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace titscr
