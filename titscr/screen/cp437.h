// Internal header, not installed.
// Code page 437, the PC character set, and its Unicode glyphs. Every byte has a glyph: nothing
// here can fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace titscr {

// The glyph shown for a cell byte: box drawing, blocks and the symbols of bytes 1-31 and 127
// included; bytes 0 and 255 show as blanks.
char32_t Cp437ToUnicode(uint8_t b);
// The byte for a typed character, or -1 when code page 437 has none. Printable ASCII maps to
// itself; control codes are not looked up here.
int UnicodeToCp437(char32_t u);
// Appends the UTF-8 bytes of a glyph of this set (all lie below U+10000).
void AppendUtf8(std::string& out, char32_t c);
// The code page 437 bytes of typed UTF-8 text, as every device takes it; characters with no such
// byte, control characters, the symbols that stand for control bytes (which would act as keys)
// and broken sequences are dropped.
std::string TextToCp437(std::string_view utf8);

}  // namespace titscr
