// Building the code page 437 glyph set from console fonts looked up by Unicode code point.
#include "pcfont.h"

#include <cstdio>
#include <filesystem>

#include "cp437.h"

namespace titscr {

// The order counts twice: BuildPcFont prefers earlier fonts, and LoadPcFont picks the folder by
// the first name alone.
const std::vector<std::string>& PcFontFiles() {
  static const std::vector<std::string> files = {"FullGreek-VGA16.psf.gz", "Uni2-VGA16.psf.gz"};
  return files;
}

const std::vector<std::string>& PcFontFolders() {
  // Debian's place, then the one other systems give the kbd package's fonts.
  static const std::vector<std::string> folders = {"/usr/share/consolefonts",
                                                   "/usr/share/kbd/consolefonts"};
  return folders;
}

char32_t PcFontCodePoint(uint8_t b) {
  return Cp437ToUnicode(b);
}

char32_t PcFontStandIn(char32_t c) {
  // The pointers of bytes 16 and 17 under their other names, as the console fonts carry them.
  switch (c) {
    case U'\u25BA':
      return U'\u25B6';
    case U'\u25C4':
      return U'\u25C0';
    default:
      return 0;
  }
}

Result<PcFont> BuildPcFont(const std::vector<const PsfFont*>& fonts) {
  PcFont out;
  std::string missing;
  for (int b = 0; b < 256; ++b) {
    auto& rows = out.rows[static_cast<std::size_t>(b)];
    // Pixels are only ORed in below, so the rows must start clear.
    rows.fill(0);
    const char32_t c = PcFontCodePoint(static_cast<uint8_t>(b));
    const PsfFont* from = nullptr;
    int glyph = -1;
    for (char32_t want : {c, PcFontStandIn(c)}) {
      if (want == 0) continue;
      for (const PsfFont* f : fonts) {
        if ((glyph = f->Find(want)) >= 0) {
          from = f;
          break;
        }
      }
      if (from) break;
    }
    if (!from) {
      char hex[16];
      // The longest entry for a four-digit code point, such as ", 255 (U+00A0)", takes 14
      // characters and the closing null, within the 16.
      std::snprintf(hex, sizeof hex, "%s%d (U+%04X)", missing.empty() ? "" : ", ", b,
                    static_cast<unsigned>(c));
      missing += hex;
      continue;
    }
    // One byte a row, leftmost pixel in the top bit: x = 0 sets 0x80, x = 7 sets 0x01.
    for (int y = 0; y < PcFont::kHeight; ++y)
      for (int x = 0; x < PcFont::kWidth; ++x)
        if (from->Pixel(glyph, x, y)) rows[static_cast<std::size_t>(y)] |= 0x80 >> x;
  }
  if (!missing.empty()) return Failure{"the fonts have no glyph for the characters " + missing};
  return out;
}

Result<PcFont> LoadPcFont() {
  namespace fs = std::filesystem;
  std::string folder;
  for (const std::string& f : PcFontFolders()) {
    std::error_code ec;
    // With `ec` a folder that cannot be examined counts as lacking the font instead of throwing.
    if (fs::exists(fs::path(f) / PcFontFiles().front(), ec)) {
      folder = f;
      break;
    }
  }
  if (folder.empty())
    return Failure{"no console font " + PcFontFiles().front() + " in " + PcFontFolders().front() +
                   " (install the package console-setup-linux)"};
  std::vector<PsfFont> fonts;
  for (const std::string& name : PcFontFiles()) {
    const std::string path = folder + "/" + name;
    Result<PsfFont> f = LoadPsf(path);
    if (!f) return Failure{path + ": " + f.why()};
    // PsfFont::Pixel checks no bounds; this keeps BuildPcFont's loops inside each glyph's bitmap.
    if (f->width != PcFont::kWidth || f->height != PcFont::kHeight)
      return Failure{path + ": not an 8x16 font"};
    fonts.push_back(std::move(*f));
  }
  // Pointers are taken only once `fonts` is full, as push_back may move its elements. BuildPcFont
  // copies the pixels out, so they need not outlive the call.
  std::vector<const PsfFont*> order;
  for (const PsfFont& f : fonts) order.push_back(&f);
  return BuildPcFont(order);
}

}  // namespace titscr
