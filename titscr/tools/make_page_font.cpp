// A build-time tool: the 256 code page 437 glyphs the window draws with, taken from the same
// console fonts by the same rules, written as C++ rows of bytes for the page, which reads no font
// file itself.
//
// Usage: make_page_font OUT.inc. Fails (exit 1) with one line when the fonts cannot be read or
// the file cannot be written.
#include <cstdio>
#include <string>

#include "pcfont.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_page_font OUT.inc\n");
    return 2;
  }
  const titscr::Result<titscr::PcFont> font = titscr::LoadPcFont();
  if (!font) {
    std::fprintf(stderr, "make_page_font: %s\n", font.why().c_str());
    return 1;
  }
  std::string out = "// Written by make_page_font from the console fonts: one glyph a line.\n";
  char hex[8];
  for (const auto& glyph : font->rows) {
    out += '{';
    for (std::size_t y = 0; y < glyph.size(); ++y) {
      std::snprintf(hex, sizeof hex, "%s0x%02X", y ? "," : "", glyph[y]);
      out += hex;
    }
    out += "},\n";
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_page_font: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
