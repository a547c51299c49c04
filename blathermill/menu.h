// The sentence generator's main routine: the title screen, then the fourteen-entry menu until the
// user saves and exits or quits.
//
// Failures are reported by the steps themselves (lists.h, generate.h); the menu goes on after them.
#pragma once

#include <string>

namespace blathermill {

// The credit line shown on the title screen after the toolkit's lead-in.
inline constexpr const char* kCredit = "a rainy afternoon and a bottomless pot of tea";

struct State;

// The sample data file installed with the program (or copied in the build tree), found from the
// program's own folder, as a full path; empty when there is none.
std::string SampleFile();

// Runs the whole program on `g`: the title screen, a fresh set of lists (those of the data file
// `file` when one is named, loaded as the menu's load does), the menu, the goodbye.
void Menu(State& g, const std::string& file = {});
// Runs the whole program.
void Main();
// Runs the whole program, beginning with the lists of the data file `file`.
void MainWith(const std::string& file);

}  // namespace blathermill
