// The game from the title screen to the final scores: setup, the turn loop, the board clear.
//
// Failures: a board file that cannot be read at the setup or a board clear stops the game with
// one line (see board.h); the rest cannot fail.
#pragma once

#include "state.h"
#include "tape.h"

namespace gobrik {

// The game's credit line on the title screen.
inline constexpr const char* kCredit = "the Gobrik board game crew";

// Asks for the players and their names, then prepares the game (Prepare).
void Setup(State& g);
// The setup once the players are seated: reads the board, gives every player their lives and
// rolls for the first Gobrik.
void Prepare(State& g);

enum class TurnEnd { Next, Quit, NoLives };
// Plays the turn of player pr, from the redraw to the emptied message area; says whether the
// game goes on, the players agreed to quit, or nobody has a life left.
TurnEnd Turn(State& g);

// Pays out a cleared board and brings its dots and pellets back; the Gobrik has the next turn.
void BoardClear(State& g);

// Lists the names and scores below what is on the screen and waits for a key.
void FinalScreen(const State& g);

// Plays the turns from where the game stands (`over`: it has ended) to the final screen, each
// turn kept in the journal through `tape`. On a way out of an unfinished game the Halt carries
// the line that says how to go on with it; a journal that could not be written is said at the end.
void PlayOn(State& g, Tape& tape, bool over = false);

// The whole program, with the computer players' pace and strength from `computers`.
void PlayGame(const Seats& computers);
// The whole program, the computers at their usual pace and strength.
void Game();

}  // namespace gobrik
