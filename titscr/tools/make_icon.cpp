// A build-time tool: an icon of a program drawn from its own glyphs and colours by the window's
// rasteriser, written as a PNG of the size asked for.
//
// Usage: make_icon gobrikboard|blathermill SIZE OUT.png. Fails (exit 1) with one line when the
// font cannot be read or the file cannot be written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pcfont.h"
#include "png_file.h"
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

  std::string png = titscr::png::kSignature;
  titscr::png::Chunk(png, "IHDR", titscr::png::Header(size, size));
  titscr::png::Chunk(png, "IDAT", titscr::png::Rows(icon, size, size));
  titscr::png::Chunk(png, "IEND", "");
  FILE* out = std::fopen(argv[3], "wb");
  if (!out || std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
