// The point values of the game and the one routine through which every award is given.
// Nothing here fails: a count outside a value table gives its fixed value for "any other".
#pragma once

#include <cstdint>

#include "state.h"

namespace gobrik {

// Adds `as` points to player b, gives one extra life when the score reaches the next multiple of
// 20,000, and shows the new score in the side panel.
void ExtraGuy(State& g, int32_t as, int b);
// Points for the dots eaten in one move (1..12); 0 for any other count.
int Dots(int a);
// Turns of power that one pellet gives on the current screen.
int Pellet(const State& g);
// Points for the current screen's fruit.
int Fruit(const State& g);
// The name of the current screen's fruit; a random one past screen 7, drawn at every call.
const char* FruitName(const State& g);

}  // namespace gobrik
