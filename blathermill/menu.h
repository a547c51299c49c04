// The sentence generator's main routine: the title screen, then the fourteen-entry menu until the
// user saves and exits or quits.
//
// Failures are reported by the steps themselves (lists.h, generate.h); the menu goes on after them.
#pragma once

namespace blathermill {

// The credit line shown on the title screen after the toolkit's lead-in.
inline constexpr const char* kCredit = "a rainy afternoon and a bottomless pot of tea";

struct State;

// Runs the whole program on `g`: the title screen, a fresh set of lists, the menu, the goodbye.
void Menu(State& g);
// Runs the whole program.
void Main();

}  // namespace blathermill
