// The PSF readers: the fixed headers of both versions, the glyph bitmaps and the Unicode tables
// (UCS-2 in version 1, UTF-8 in version 2), sequences of combining characters skipped.
#include "psf.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace titscr {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xb5, 0x4a, 0x86};
constexpr uint8_t kPsf1Mode512 = 0x01, kPsf1ModeHasTab = 0x02, kPsf1ModeSeq = 0x04;
constexpr uint32_t kPsf2HasTable = 0x01;
// No console font comes near these; larger values are a damaged file, not a font.
constexpr uint32_t kMaxGlyphs = 65536, kMaxSide = 64;

uint32_t Le32(std::string_view b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

uint16_t Le16(std::string_view b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// Claims `c` for glyph `g` unless an earlier glyph did.
void Claim(PsfFont& f, char32_t c, int g) {
  f.index.emplace(c, g);
}

// The version 1 table: for each glyph, UCS-2 values up to 0xFFFF, a sequence after each 0xFFFE.
bool Table1(std::string_view t, PsfFont& f) {
  std::size_t at = 0;
  for (int g = 0; g < f.count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > t.size()) return false;
      const uint16_t v = Le16(t, at);
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) in_sequence = true;
      if (!in_sequence) Claim(f, v, g);
    }
  }
  return true;
}

// Decodes one UTF-8 character at `at`, moving past it; false for broken UTF-8.
bool NextUtf8(std::string_view t, std::size_t& at, char32_t& c) {
  const auto b = static_cast<uint8_t>(t[at]);
  const int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
  if (extra < 0 || at + 1 + static_cast<std::size_t>(extra) > t.size()) return false;
  c = extra == 0 ? b : b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const auto k = static_cast<uint8_t>(t[at + static_cast<std::size_t>(i)]);
    if ((k & 0xC0) != 0x80) return false;
    c = c << 6 | (k & 0x3F);
  }
  at += 1 + static_cast<std::size_t>(extra);
  return true;
}

// The version 2 table: for each glyph, UTF-8 characters up to 0xFF, a sequence after each 0xFE.
bool Table2(std::string_view t, PsfFont& f) {
  std::size_t at = 0;
  for (int g = 0; g < f.count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at >= t.size()) return false;
      const auto b = static_cast<uint8_t>(t[at]);
      if (b == 0xFF) {
        ++at;
        break;
      }
      if (b == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      char32_t c = 0;
      if (!NextUtf8(t, at, c)) return false;
      if (!in_sequence) Claim(f, c, g);
    }
  }
  return true;
}

}  // namespace

int PsfFont::Find(char32_t c) const {
  const auto it = index.find(c);
  return it == index.end() ? -1 : it->second;
}

bool PsfFont::Pixel(int g, int x, int y) const {
  const std::size_t at =
      static_cast<std::size_t>(g) * static_cast<std::size_t>(row_bytes * height) +
      static_cast<std::size_t>(y * row_bytes + x / 8);
  return bitmaps[at] & (0x80 >> (x % 8));
}

Result<PsfFont> ParsePsf(std::string_view b) {
  PsfFont f;
  std::size_t glyphs_at = 0;
  bool has_table = false;
  bool version2 = false;
  if (b.size() >= 4 && std::memcmp(b.data(), kPsf1Magic, 2) == 0) {
    const auto mode = static_cast<uint8_t>(b[2]);
    f.width = 8;
    f.height = static_cast<uint8_t>(b[3]);
    f.count = mode & kPsf1Mode512 ? 512 : 256;
    has_table = mode & (kPsf1ModeHasTab | kPsf1ModeSeq);
    glyphs_at = 4;
  } else if (b.size() >= 32 && std::memcmp(b.data(), kPsf2Magic, 4) == 0) {
    const uint32_t header = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16),
                   size = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
    if (count == 0 || count > kMaxGlyphs || height == 0 || height > kMaxSide || width == 0 ||
        width > kMaxSide || size != height * ((width + 7) / 8) || header < 32) {
      return Failure{"not a font this program can read (a damaged header)"};
    }
    f.width = static_cast<int>(width);
    f.height = static_cast<int>(height);
    f.count = static_cast<int>(count);
    has_table = flags & kPsf2HasTable;
    glyphs_at = header;
    version2 = true;
  } else {
    return Failure{"not a PSF console font"};
  }
  if (f.height == 0) {
    return Failure{"not a font this program can read (glyphs of no height)"};
  }
  f.row_bytes = (f.width + 7) / 8;
  const std::size_t bytes =
      static_cast<std::size_t>(f.count) * static_cast<std::size_t>(f.row_bytes * f.height);
  if (glyphs_at > b.size() || b.size() - glyphs_at < bytes) {
    return Failure{"the font is cut short"};
  }
  f.bitmaps.assign(b.begin() + static_cast<std::ptrdiff_t>(glyphs_at),
                   b.begin() + static_cast<std::ptrdiff_t>(glyphs_at + bytes));
  if (!has_table) {
    return Failure{"the font has no Unicode table"};
  }
  const std::string_view table = b.substr(glyphs_at + bytes);
  if (!(version2 ? Table2(table, f) : Table1(table, f))) {
    return Failure{"the font's Unicode table is cut short or damaged"};
  }
  return f;
}

Result<PsfFont> LoadPsf(const std::string& path) {
  // gzread reads a file that is not compressed as it is.
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) {
    return Failure{errno ? std::strerror(errno) : "cannot be opened"};
  }
  std::string bytes;
  char buf[16384];
  // A console font is a few kilobytes; anything far larger is not one.
  constexpr std::size_t kMaxFile = 4 << 20;
  int n = 0;
  while ((n = gzread(in, buf, sizeof buf)) > 0) {
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxFile) break;
  }
  int err = Z_OK;
  const char* message = gzerror(in, &err);
  gzclose(in);
  if (n < 0 || (err != Z_OK && err != Z_BUF_ERROR)) {
    return Failure{std::string("cannot be read: ") + (message ? message : "damaged")};
  }
  if (bytes.size() > kMaxFile) {
    return Failure{"far too large for a console font"};
  }
  return ParsePsf(bytes);
}

}  // namespace titscr
