// The point values of the game and the one routine through which every award is given.
// Nothing here fails: a count outside a value table gives its fixed value for "any other".
#pragma once

#include <cstdint>

#include "state.h"

namespace gobrik {

constexpr int32_t kGobrikEatenPoints = 500;  // to the ghost that eats the Gobrik
constexpr int32_t kGhostKilledPoints = 500;  // to the ghost that pushes another into a wall
constexpr int32_t kPelletPoints = 50;        // to the Gobrik for a power pellet
constexpr int32_t kClearPoints = 10000;      // to the Gobrik for a cleared board
constexpr int32_t kExtraLifeEvery = 20000;   // a score that reaches a multiple gives a life

// Adds `as` points to player b, gives one extra life when the score reaches the next multiple of
// kExtraLifeEvery, and shows the new score in the side panel.
void ExtraGuy(State& g, int32_t as, int b);
// Points for the dots eaten in one move (1..12); 0 for any other count.
int Dots(int a);
// Points for an eaten ghost: 500 for one whose reversal counter was running, else 300 times
// `ng`, the ghosts eaten since the last reset with this one (1..3).
int GhostPoints(bool reversed, int ng);
// Points for each dot that a player ate on a board, paid when the board is cleared: more for the
// Gobrik of the moment.
int ClearedDotPoints(bool gobrik);
// The bonus for a double of `face` (1..6) rolled during play.
int DoubleBonus(int face);
// Turns of power that one pellet gives on the current screen.
int Pellet(const State& g);
// Points for the current screen's fruit.
int Fruit(const State& g);
// The name of the current screen's fruit; a random one past screen 7, drawn at every call.
const char* FruitName(const State& g);

}  // namespace gobrik
