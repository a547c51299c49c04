// The board file's format: its bytes read into a layout, and the bytes of a file on disk.
//
// Failures: ParseBoard says what is wrong with the bytes; LoadBoardFile stops the
// program through titscr::Halt with one line that names the file and why it cannot be read.
#pragma once

#include <string>
#include <string_view>

#include "state.h"
#include "titscr.h"

namespace gobrik {

// Reads the bytes of a board file: 25 rows of 50 cells, then the Gobrik start, the fruit and four
// ghost starts as pairs of whole numbers. Line ends are CR LF or a lone LF; a row's 50 cells take
// their bytes as they are, so a lone LF among them is a cell (a wall), not a line end.
titscr::Result<Layout> ParseBoard(std::string_view bytes);

// The bytes of the board file `path`; stops the program when it cannot be read or is far too
// long for a board.
std::string LoadBoardFile(const std::string& path);

}  // namespace gobrik
