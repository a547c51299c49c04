// Internal header, not installed: the window as a backend, made without naming any SDL type, so
// that the one place that chooses a backend sees nothing more of the window than this.
//
// Failure: the backend's Open says what is missing (no display, no font).
#pragma once

#include <memory>
#include <string>

#include "backend.h"

namespace titscr {

// A window backend titled `title` that has not opened its window yet (Open opens it).
std::unique_ptr<DeviceBackend> MakeWindow(const std::string& title);

// Whether a window can be shown here: a display named in the environment (X11's or Wayland's).
bool DisplayThere();

}  // namespace titscr
