// Reading and writing the model dump.
#include "model_dump.h"

#include <cstdio>
#include <fstream>

namespace e2e {

namespace {

std::string Hex(uint8_t b) {
  // Two digits and the terminating null fit; the zero padding keeps every cell four digits wide, 7
  // giving "07".
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02x", b);
  return buf;
}

}  // namespace

std::optional<ModelDump> ReadModelDump(const std::string& path) {
  std::ifstream in(path);
  ModelDump d;
  std::string word;
  if (!(in >> word >> d.serial) || word != "serial") return std::nullopt;
  if (!(in >> word >> d.cursor_x >> d.cursor_y) || word != "cursor") return std::nullopt;
  if (!(in >> word >> d.rows) || word != "rows" || d.rows < 1 || d.rows > 50) return std::nullopt;
  for (int y = 1; y <= d.rows; ++y) {
    std::string line;
    // The file holds no column count, so cols keeps its default of 80 and each row must be exactly
    // 320 characters.
    if (!(in >> line) || line.size() != static_cast<std::size_t>(d.cols) * 4) return std::nullopt;
    for (int x = 0; x < d.cols; ++x) {
      // The high byte is the character and the low byte the colour: "411e" gives 0x41 and 0x1e.
      const unsigned long v = std::stoul(line.substr(x * 4, 4), nullptr, 16);
      d.cells.push_back({static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
    }
  }
  return d;
}

bool WriteModelDump(const ModelDump& dump, const std::string& path) {
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "serial " << dump.serial << "\ncursor " << dump.cursor_x << ' ' << dump.cursor_y
        << "\nrows " << dump.rows << '\n';
    for (int y = 1; y <= dump.rows; ++y) {
      for (int x = 1; x <= dump.cols; ++x) out << Hex(dump.at(x, y).ch) << Hex(dump.at(x, y).attr);
      out << '\n';
    }
    // A failed write returns before the rename, leaving any earlier dump at path as it was. The
    // block closes the stream before the file is renamed.
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace e2e
