// A whole game of computer players alone in the headless backend: the real setup answered with
// "*" names, then the turns, with a look at the state before every step and around every turn.
// The soak test and the tournament bench play through it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "game.h"
#include "headless.h"
#include "strategy.h"
#include "titscr.h"

namespace gobrik {

struct ComputerGame {
  std::string board;  // the board file
  int players = 4;
  long seed = 1;
  int max_turns = 1000;
  int strength = kStrongest;                                 // of every computer
  int spin_ms = Seats{}.spin_ms, step_ms = Seats{}.step_ms;  // their pace
  // The key for a step; the strategy when empty.
  std::function<char(const State&, int steps_left)> pick;
  // Sees the state before every step of a move.
  std::function<void(const State&)> before_step;
  // Sees the state before and after every turn.
  std::function<void(const State& before, const State& after)> after_turn;
};

// Plays one game into `g` and returns the number of turns played; the game ended by itself when
// fewer than max_turns were played.
inline int PlayComputers(const ComputerGame& c, State& g) {
  titscr::headless::Start();
  titscr::headless::SetIdleLimit(UINT64_MAX);
  setenv("TITSCR_SEED", std::to_string(c.seed).c_str(), 1);
  g = State{};
  g.bfn = c.board;
  g.seats.strength = c.strength;
  g.seats.spin_ms = c.spin_ms;
  g.seats.step_ms = c.step_ms;
  g.seats.pick = [&c](const State& s, int left) {
    if (c.before_step) c.before_step(s);
    return c.pick ? c.pick(s, left) : Decide(s, left);
  };
  std::string keys = std::to_string(c.players) + "\r";
  for (int i = 1; i <= c.players; ++i) keys += "*\r";
  titscr::headless::Keys(keys + " ");
  titscr::Randomize();
  Setup(g);
  int turns = 0;
  while (turns < c.max_turns) {
    const State before = g;
    const TurnEnd end = Turn(g);
    ++turns;
    if (c.after_turn) c.after_turn(before, g);
    if (end != TurnEnd::Next) break;
  }
  g.seats.pick = nullptr;
  return turns;
}

}  // namespace gobrik
