// Internal header, not installed: the one console the toolkit's operations act on (one model, one
// key queue, one backend) and the running of a program on a backend.
#pragma once

#include <deque>
#include <functional>

#include "backend.h"
#include "screen.h"

namespace titscr {

// The width of the screen in columns, for the dialogs that lay text out on it.
inline constexpr int kScreenCols = Screen::kCols;

// The console the toolkit's operations act on: one model, one key queue, one backend.
struct Console {
  Screen screen;
  std::deque<char> keys;
  Backend* backend = nullptr;
};

// The one console of the process.
Console& TheConsole();
// Puts `backend` behind the console (nullptr: none); resets the model and the key queue.
void Attach(Backend* backend);
// Shows the model when it changed.
void Present();

// Runs `program` with `backend` behind the console, as Run does: catches a Halt, calls `restore`
// to give the terminal back, then the abandon handler when the program was abandoned, then writes
// the Halt's message on standard error. Returns the exit code.
int RunOn(Backend& backend, const std::function<void()>& program,
          const std::function<void()>& restore);

}  // namespace titscr
