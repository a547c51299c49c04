// Internal header, not installed: the page in a browser as a device, made without naming anything
// of emscripten, so that the one place that chooses a device sees nothing more of it than this.
//
// Failure: the device's Open cannot fail (the page is there once the program runs).
#pragma once

#include <memory>

#include "backend.h"

namespace titscr {

// The page's device; the page itself (its canvas, keys and storage) is set up before the program
// starts.
std::unique_ptr<DeviceBackend> MakePage();

}  // namespace titscr
