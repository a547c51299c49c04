// The probe's picture of its own screen model (each cell's byte and colour, and the cursor), as
// it writes it to a file before each wait for a key.
//
// The file: "serial N", "cursor X Y", "rows R", then R lines of 80 cells, each cell four hex
// digits (the code page 437 byte, then the colour with 128 for blink).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct ModelCell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
};

struct ModelDump {
  int serial = 0;  // counts the dumps the program has written
  int cursor_x = 1, cursor_y = 1;
  int cols = 80, rows = 25;
  std::vector<ModelCell> cells;  // row by row
  const ModelCell& at(int x, int y) const { return cells[(y - 1) * cols + (x - 1)]; }
};

// Reads a dump; empty when the file is missing or not a whole dump.
std::optional<ModelDump> ReadModelDump(const std::string& path);
// Writes a dump through a temporary file and a rename, so a reader never sees half of one.
bool WriteModelDump(const ModelDump& dump, const std::string& path);

}  // namespace e2e
