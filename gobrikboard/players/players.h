// Who plays each piece: a person at the keyboard or the computer. Every key of a roll or a move
// comes from here, so that a computer player goes through the same move code as a person.
#pragma once

#include <string>

#include "state.h"

namespace gobrik {

// Seats player i from the reply to its name question: a reply that begins with "*" makes it a
// computer player named by the rest of the reply ("Computer i" when nothing follows), any other
// reply a person ("Player i" when it is empty); a name is cut to 10 characters.
void Seat(State& g, int i, const std::string& reply);

// Whether player i is played by the computer.
bool IsComputer(const State& g, int i);
// Whether no person plays: the person at the keyboard only watches.
bool OnlyComputers(const State& g);

// The key that stops the dice of player `who`: a person's, once pressed, or the computer's after
// its spin. The computer's dice and steps wait while the window is too small to show the screen,
// so that no turn of it goes on unseen.
char DiceKey(State& g, int who);
// The key for the next step of pr's move, `steps_left` steps before its end. In a game of
// computers alone any key of the person watching comes back as "Q", asking to quit; a person's
// first key after a quit was asked for during a computer's turn is that "Q".
char MoveKey(State& g, int steps_left);
// In a game of computers alone: whether the person watching pressed a key (they are all taken).
// In a game with people, while the computer plays pr, a Q typed meanwhile is kept for the next
// point where a person can quit (see heard_quit.h).
bool WatcherWantsOut(State& g);

// A pace for the computer's keys: how long its dice spin, and how long each of its steps takes.
struct Pace {
  const char* name;
  int spin_ms, step_ms;
};
// The paces to choose from; "normal" is the one a game starts with.
inline constexpr Pace kPaces[] = {{"slow", 1200, 300}, {"normal", 700, 150}, {"fast", 250, 50}};

// How long a pause after an event (a ghost eaten, a collision, a seven, a dot paid) lasts, `ms`
// for a person to read it: in a game of computers alone, shortened as the computers' steps are
// shorter than at the normal pace (a third at fast), since nobody has to take it in before
// playing on; never longer. A game with a person keeps `ms`.
int EventMs(const State& g, int ms);

}  // namespace gobrik
