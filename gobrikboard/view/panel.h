// The side panel right of the board: each player's name (marked "*" after it when the computer
// plays it), score, lives, dots eaten and reversal counter; the screen number and the dot, fruit
// and pellet counters at the foot; and the turn area between them, where a turn says what happens.
// The rules decide what is shown; only this module knows where it goes. Drawing cannot fail.
#pragma once

#include <string_view>

#include "state.h"

namespace gobrik {

// The lines of the turn area, each for one kind of text.
enum class PanelLine {
  Turn,     // whose turn it is
  Dice,     // the prompt to stop the dice
  Bonus,    // the bonus for a double
  Roll,     // what was rolled
  Move,     // the move under way and its steps left
  Cleared,  // the board was cleared
  Message,  // what just happened in a move
  Notice,   // what waits for a person (a quit asked for during a computer's turn)
};

// Draws every player's rows and the counters at the foot, in white.
void ShowPanel(const State& g);
// Shows player i's score, in the current colour.
void ShowScore(const State& g, int i);
// Shows how many dots player i has eaten as the Gobrik, in the current colour.
void ShowDotsEaten(const State& g, int i);
// Writes `text` from the start of `line`, in the current colour; the cursor stays after it.
void Say(PanelLine line, std::string_view text);
// Blanks the first `cells` cells of `line`.
void Wipe(PanelLine line, int cells);
// Shows the steps left of the move, on the move's line.
void ShowStepsLeft(int steps);
// Blanks the whole turn area.
void ClearTurnArea();

}  // namespace gobrik
