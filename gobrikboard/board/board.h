// The game's board file: where it is looked for, and reading it into the game state, once at the
// setup and again at every board clear.
//
// Failures: a board that cannot be found or read, or is malformed, stops the program through
// titscr::Halt with one line that names the file and why.
#pragma once

#include <string>
#include <vector>

#include "state.h"

namespace gobrik {

// Folders where a board is looked for, in order: the current folder, then the board that ships
// with the game.
std::vector<std::string> BoardPlaces();
// The full path of the first "board.dat" in `places` that can be opened; stops the program with
// one line naming what it looked for and where when there is none.
std::string FindBoard(const std::vector<std::string>& places);

// Reads the board file into the state's layout. The first call finds the file; later calls read
// the same file again. Stops the program when it cannot be read.
void ReadBoard(State& g);

}  // namespace gobrik
