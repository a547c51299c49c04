// Comparing what a terminal emulator shows with the program's own screen model.
#pragma once

#include <string>
#include <vector>

#include "emulated_screen.h"
#include "model_dump.h"

namespace e2e {

// Where the emulator's screen differs from the model: every cell's glyph, and for cells that show
// something, the colour (with `bold_is_bright` as on an eight-colour terminal), blink and the
// black background; then the cursor. Empty when they agree. At most `limit` lines.
std::vector<std::string> Differences(const EmulatedScreen& screen, const ModelDump& model,
                                     bool bold_is_bright = false, std::size_t limit = 20);

}  // namespace e2e
