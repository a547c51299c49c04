// The game state: every program-wide variable of the board game under its short name, in one
// object, so that any position of a game can be built in a few lines.
//
// Faults: every table here is indexed from 1, and an index outside one stops the program in every
// build (titscr::Table).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "titscr.h"

namespace gobrik {

using titscr::Table;

constexpr int kRows = 25;
constexpr int kCols = 50;
constexpr int kPlayers = 4;

using Board = Table<Table<unsigned char, kCols>, kRows>;  // brd[row][column]
using Scores = Table<int32_t, kPlayers>;
using Spot = Table<int, 2>;  // [1] row, [2] column
using Ghosts = Table<Spot, kPlayers>;
using Out = Table<bool, kPlayers>;
using Players = Table<std::string, kPlayers>;

// A position as (row, column).
inline Spot At(int row, int col) {
  return Spot{row, col};
}

struct State;
class Tape;

// How well the computer plays, from the weakest to the strongest.
constexpr int kWeakest = 1, kStrongest = 3;

// Who plays each piece, and the pace and strength of the computer: it stops the dice after
// spin_ms and takes step_ms over each step, so that the screen shows every step as for a person.
struct Seats {
  Table<bool, kPlayers> cpu{};  // played by the computer
  int spin_ms = 700;
  int step_ms = 150;
  int strength = kStrongest;
  // Picks a computer's key for the next step from the position and the steps left; the strategy
  // when empty (a bench seats other players here).
  std::function<char(const State&, int)> pick;
};

// What a board file gives the game: its cells and where the pieces and the fruit start. The game
// state holds it as one part, replaced whole at every read of the file.
struct Layout {
  Board brd{};  // the cells
  int sy = 0;   // the Gobrik start square
  int sx = 0;
  int fy = 0;  // the fruit's cell
  int fx = 0;
  Ghosts strt{};  // where each piece starts while a ghost
};

struct State : Layout {
  int np = 0;    // players taking part, 2..4
  Players p{};   // names
  Scores sco{};  // scores
  Scores nde{};  // dots eaten as Gobrik, paid out at a board clear
  Scores mvs{};  // reversal counters: while above 0 a ghost's edibility is reversed
  Scores nl{};   // lives
  Ghosts gh{};   // where each piece stands
  Out s{};       // out of the roll-off for a new Gobrik
  int gbrk = 0;  // the player who is the Gobrik
  int pr = 0;    // the player whose turn it is
  int r = 0;     // the two dice of the latest roll
  int r2 = 0;
  int nf = 0;                 // fruit turns left
  int npp = 0;                // power-pellet turns left
  int ng = 0;                 // ghosts eaten since the last reset, at most 3
  int ndl = 0;                // dots left on the board
  int srn = 0;                // screen number
  char ch = 0;                // the key or answer read last
  int cnt = 0;                // the step within the current move
  bool yeast = false;         // someone asked to quit
  bool quit_waiting = false;  // Q typed in a computer's turn, taken at a person's next move
  std::string bfn;            // the board file in use, read again at every board clear
  Seats seats;                // who plays each piece, and the computer's pace and strength
  // Where the keys that count are kept, or come from when the game is played again.
  Tape* tape = nullptr;
};

}  // namespace gobrik
