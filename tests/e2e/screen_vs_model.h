// Comparing what a terminal emulator shows with the program's own screen model.
#pragma once

#include <string>
#include <vector>

#include "emulated_screen.h"
#include "model_dump.h"

namespace e2e {

// How a terminal shows the PC colours: all sixteen, eight with bold for the bright ones, or none
// (bold for the bright ones, underline for the blue ones, the terminal's own colours).
enum class Colours { Sixteen, EightAndBold, Monochrome };

// What stands for the model's black background: black itself, or also the terminal's own
// default background, as where the terminal has told the program that it is dark (which counts
// whatever is asked for here).
enum class Black { Black, DarkDefault };

// Where the emulator's screen differs from the model: every cell's glyph, and for cells that show
// something, the colour as the terminal can show it, blink and the background; then the cursor.
// Empty when they agree. At most `limit` lines.
std::vector<std::string> Differences(const EmulatedScreen& screen, const ModelDump& model,
                                     Colours colours = Colours::Sixteen, std::size_t limit = 20,
                                     Black black = Black::Black);

}  // namespace e2e
