// Internal header, not installed: the real terminal as a backend.
#pragma once

#include <memory>

#include "backend.h"

namespace titscr {

// A terminal backend that does not hold the terminal yet (Open takes it).
std::unique_ptr<DeviceBackend> MakeTerminal();

}  // namespace titscr
