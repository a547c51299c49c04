// The board: what each cell character means and how it looks, the board file and its reader,
// and the full redraw of the game screen (board, side panel, pieces and fruit).
//
// Failures: ParseBoard says what is wrong with the bytes in `error`; a board that cannot be found
// or read, or is malformed, stops the program through titscr::Halt with one line that names the
// file and why.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state.h"

namespace gobrik {

// Cell characters with a meaning of their own; every other byte is a wall.
constexpr unsigned char kFloor = ' ', kDot = '.', kPellet = 'O', kBlock = 219;

// Whether a piece may stand on a cell holding `c`.
bool Passable(unsigned char c);
// Whether `c` is a teleport pad ("1".."8").
bool Pad(unsigned char c);
// The colour a cell character is drawn in.
int CellColor(unsigned char c);
// Whether (row, col) lies on the board.
bool OnBoard(int row, int col);
// The cell at (row, col); a cell off the board reads as byte 0, a wall.
unsigned char CellAt(const Board& b, int row, int col);
// The number of dots on the board.
int CountDots(const Board& b);

// What a board file holds, or what is wrong with it.
struct BoardFile {
  Layout layout;
  std::string error;  // empty when the file was read
};

// Reads the bytes of a board file: 25 rows of 50 cells, then the Gobrik start, the fruit and four
// ghost starts as pairs of whole numbers. Line ends are CR LF or a lone LF.
BoardFile ParseBoard(std::string_view bytes);

// Folders where a board is looked for, in order: the current folder, then the board that ships
// with the game.
std::vector<std::string> BoardPlaces();
// The full path of the first "board.dat" in `places` that can be opened; stops the program with
// one line naming what it looked for and where when there is none.
std::string FindBoard(const std::vector<std::string>& places);

// Reads the board file into the state's layout. The first call finds the file; later calls read
// the same file again. Stops the program when it cannot be read.
void ReadBoard(State& g);

// Redraws the game screen from the state, without clearing it first.
void PrintBoard(const State& g);

// Draws the cell (row, col) as the board holds it, in `color`; nothing for a cell off the board.
void DrawCell(const State& g, int row, int col, int color);
// Draws the piece of player i in its colour by role and edibility; nothing when it stands off the
// board.
void DrawPiece(const State& g, int i);

}  // namespace gobrik
