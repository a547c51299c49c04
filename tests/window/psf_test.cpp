// The console font reader on small fonts made here: both versions, their Unicode tables with
// sequences, compressed files, and the damaged files it must refuse.
#include "psf.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace titscr {
namespace {

// A version 1 font of 256 8x4 glyphs, glyph g's rows all equal to g; `table` follows them.
std::string Psf1(const std::string& table, uint8_t mode = 0x02) {
  std::string f = {'\x36', '\x04', static_cast<char>(mode), '\x04'};
  for (int g = 0; g < 256; ++g) f += std::string(4, static_cast<char>(g));
  return f + table;
}

std::string U16(uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Table entries for 256 glyphs: glyph 0 and 1 as given, the rest empty.
std::string Table1(const std::string& g0, const std::string& g1) {
  std::string t = g0 + U16(0xFFFF) + g1 + U16(0xFFFF);
  for (int g = 2; g < 256; ++g) t += U16(0xFFFF);
  return t;
}

std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// A version 2 font of three 10x2 glyphs (two bytes a row) with the UTF-8 table `table`.
std::string Psf2(const std::string& table, uint32_t flags = 1) {
  std::string f = "\x72\xb5\x4a\x86";
  f += Le32(0) + Le32(32) + Le32(flags) + Le32(3) + Le32(4) + Le32(2) + Le32(10);
  // Glyph 1: its first row has the leftmost pixel and pixel 9 set.
  f += std::string(4, '\0') + std::string("\x80\x40\x00\x00", 4) + std::string(4, '\0');
  return f + table;
}

TEST(Psf, Version1TableClaimsCodePointsAndSkipsSequences) {
  // Glyph 0: 'A', then a sequence (U+0041 U+0301) that must not claim U+0301; glyph 1: 'B' and
  // 'A' again, which the earlier glyph keeps.
  const std::string font =
      Psf1(Table1(U16('A') + U16(0xFFFE) + U16('A') + U16(0x0301), U16('B') + U16('A')));
  const auto f = ParsePsf(font);
  ASSERT_TRUE(f) << f.why();
  EXPECT_EQ(f->width, 8);
  EXPECT_EQ(f->height, 4);
  EXPECT_EQ(f->count, 256);
  EXPECT_EQ(f->Find('A'), 0);
  EXPECT_EQ(f->Find('B'), 1);
  EXPECT_EQ(f->Find(0x0301), -1);
  EXPECT_EQ(f->Find('C'), -1);
  // Glyph 1's rows are 0b00000001: only the rightmost pixel.
  EXPECT_TRUE(f->Pixel(1, 7, 2));
  EXPECT_FALSE(f->Pixel(1, 6, 2));
  EXPECT_FALSE(f->Pixel(0, 7, 0));
}

TEST(Psf, Version2TableIsUtf8AndRowsSpanBytes) {
  // Glyph 0: "é"; glyph 1: "─" then a sequence; glyph 2: nothing.
  const std::string table = "\xc3\xa9\xff\xe2\x94\x80\xfe\x61\xcc\x81\xff\xff";
  const auto f = ParsePsf(Psf2(table));
  ASSERT_TRUE(f) << f.why();
  EXPECT_EQ(f->width, 10);
  EXPECT_EQ(f->row_bytes, 2);
  EXPECT_EQ(f->Find(U'\u00E9'), 0);
  EXPECT_EQ(f->Find(U'\u2500'), 1);
  EXPECT_EQ(f->Find('a'), -1);
  EXPECT_TRUE(f->Pixel(1, 0, 0));
  EXPECT_TRUE(f->Pixel(1, 9, 0));
  EXPECT_FALSE(f->Pixel(1, 8, 0));
  EXPECT_FALSE(f->Pixel(1, 0, 1));
}

TEST(Psf, DamagedFilesAreRefusedWithAReason) {
  const std::string good1 = Psf1(Table1(U16('A'), U16('B')));
  const std::string good2 = Psf2("\xff\xff\xff");
  std::string bad_header = good2;
  bad_header[24] = 9;  // a height that does not match the glyph size
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"no magic", "hello world, not a font at all", "not a PSF console font"},
      {"empty", "", "not a PSF console font"},
      {"glyphs cut", good1.substr(0, 100), "the font is cut short"},
      {"table cut", good1.substr(0, good1.size() - 3), "Unicode table is cut short"},
      {"no table", Psf1("", 0x00), "no Unicode table"},
      {"v2 no table", Psf2("", 0), "no Unicode table"},
      {"v2 table cut", Psf2("\xff\xff"), "Unicode table is cut short"},
      {"v2 broken utf-8", Psf2("\xe2\x28\xff\xff\xff"), "damaged"},
      {"v2 header", bad_header, "damaged header"},
  };
  for (const auto& c : cases) {
    const auto f = ParsePsf(c.bytes);
    EXPECT_FALSE(f) << c.what;
    EXPECT_NE(f.why().find(c.reason), std::string::npos) << c.what << ": " << f.why();
  }
}

TEST(Psf, CompressedAndPlainFilesLoadAlike) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("titscr-psf-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string font = Psf1(Table1(U16('A'), U16('B')));
  {
    gzFile gz = gzopen((dir / "f.psf.gz").c_str(), "wb");
    ASSERT_TRUE(gz);
    ASSERT_EQ(gzwrite(gz, font.data(), static_cast<unsigned>(font.size())),
              static_cast<int>(font.size()));
    gzclose(gz);
    FILE* plain = std::fopen((dir / "f.psf").c_str(), "wb");
    ASSERT_TRUE(plain);
    std::fwrite(font.data(), 1, font.size(), plain);
    std::fclose(plain);
  }
  for (const char* name : {"f.psf.gz", "f.psf"}) {
    const auto f = LoadPsf((dir / name).string());
    ASSERT_TRUE(f) << name << ": " << f.why();
    EXPECT_EQ(f->Find('B'), 1) << name;
  }
  const auto missing = LoadPsf((dir / "missing.psf.gz").string());
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.why().find("No such file"), std::string::npos) << missing.why();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace titscr
