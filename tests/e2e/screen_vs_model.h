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

// Where the emulator's screen differs from the model: every cell's glyph, and for cells that show
// something, the colour as the terminal can show it, blink and the background; then the cursor.
// Empty when they agree. At most `limit` lines.
std::vector<std::string> Differences(const EmulatedScreen& screen, const ModelDump& model,
                                     Colours colours = Colours::Sixteen, std::size_t limit = 20);

}  // namespace e2e
