// Internal header, not installed.
// The terminal device: takes the terminal, shows the screen model on it and reads its keys, and
// gives it back as it was found on every way out.
#pragma once

#include <memory>

#include "backend.h"

namespace titscr {

// A terminal backend that does not hold the terminal yet (Open takes it).
std::unique_ptr<DeviceBackend> MakeTerminal();

}  // namespace titscr
