// A build-time tool: an icon of a program drawn from its own glyphs and colours by the window's
// rasteriser, written as a PNG of the size asked for.
//
// Usage: make_icon gobrikboard|blathermill SIZE OUT.png. Fails (exit 1) with one line when the
// font cannot be read or the file cannot be written.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pcfont.h"
#include "raster.h"

namespace {

using titscr::Cell;

// The cells of a program's icon, rows of three: the game's wall, Gobrik, dot, pellet and ghost;
// the sentence machine's first letters.
std::vector<std::vector<Cell>> Layout(const std::string& program) {
  if (program == "gobrikboard")
    return {{{0xDB, titscr::Cyan}, {'1', titscr::Yellow}, {'.', titscr::White}},
            {{'O', titscr::Yellow}, {'2', titscr::LightRed}, {0xDB, titscr::Cyan}}};
  return {{{'B', titscr::LightGreen}, {'l', titscr::LightGreen}, {'a', titscr::LightGreen}},
          {{'h', titscr::LightCyan}, {'.', titscr::LightCyan}, {'.', titscr::LightCyan}}};
}

void Be32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

// Appends a PNG chunk with its length and check sum.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  Be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                        static_cast<uInt>(body.size()))));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_icon gobrikboard|blathermill SIZE OUT.png\n");
    return 2;
  }
  const std::string program = argv[1];
  const int size = std::atoi(argv[2]);
  if (size < 9) {
    std::fprintf(stderr, "make_icon: size too small\n");
    return 1;
  }
  const titscr::Result<titscr::PcFont> loaded = titscr::LoadPcFont();
  if (!loaded) {
    std::fprintf(stderr, "make_icon: %s\n", loaded.why().c_str());
    return 1;
  }
  const titscr::PcFont& font = *loaded;
  std::vector<std::vector<Cell>> cells = Layout(program);
  // A small icon shows the first cell alone.
  if (size < 2 * titscr::kCellHeight) cells = {{cells[0][1]}};
  const int cw = static_cast<int>(cells[0].size()) * titscr::kCellWidth;
  const int ch = static_cast<int>(cells.size()) * titscr::kCellHeight;
  std::vector<uint32_t> canvas(static_cast<std::size_t>(cw * ch));
  for (std::size_t r = 0; r < cells.size(); ++r)
    for (std::size_t c = 0; c < cells[r].size(); ++c)
      titscr::RasteriseCell(cells[r][c], false, {}, font,
                            canvas.data() + r * titscr::kCellHeight * static_cast<std::size_t>(cw) +
                                c * titscr::kCellWidth,
                            cw);
  std::vector<uint32_t> icon(static_cast<std::size_t>(size * size), titscr::kOpaque);
  const titscr::Placement p = titscr::Fit(size, size, cw, ch);
  titscr::ScaleInto(canvas.data(), cw, {0, 0, cw, ch}, p, icon.data(), size, size, size);

  std::string raw;  // each row: filter byte 0, then RGBA
  for (int y = 0; y < size; ++y) {
    raw += '\0';
    for (int x = 0; x < size; ++x) {
      const uint32_t v = icon[static_cast<std::size_t>(y * size + x)];
      raw += {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v),
              static_cast<char>(v >> 24)};
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Be32(header, static_cast<uint32_t>(size));
  Be32(header, static_cast<uint32_t>(size));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  FILE* out = std::fopen(argv[3], "wb");
  if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
