// The program's entry point: chooses the backend, takes its device, runs the program on it and
// gives the device back on every way out.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "console.h"
#include "the_console.h"
#ifdef TITSCR_WEB
#include "page.h"
#else
#include "terminal.h"
#endif
#include "visible.h"
#ifdef TITSCR_WINDOW
#include "window.h"
#endif

namespace titscr {

namespace {

// The name the program was started under, for its messages.
const char* ProgramName() {
#if defined(__APPLE__) || defined(__FreeBSD__)
  return getprogname();
#else
  return program_invocation_short_name;
#endif
}

// The backend the program runs on: a window when one is asked for, or when standard input is no
// terminal while a display is there (a start from the desktop's menu); else the terminal.
// Nothing when a window is asked of a build without one.
std::unique_ptr<DeviceBackend> ChooseBackend(Display display) {
#if defined(TITSCR_WEB)
  // In a browser the page is the one device.
  (void)display;
  return MakePage();
#else
#ifdef TITSCR_WINDOW
  if (display == Display::Window || (!isatty(STDIN_FILENO) && DisplayThere()))
    return MakeWindow(ProgramName());
#else
  if (display == Display::Window) return nullptr;
#endif
  return MakeTerminal();
#endif
}

// Runs `program` on the device chosen for `display`; the exit code.
int RunProgram(const std::function<void()>& program, Display display) {
  const std::unique_ptr<DeviceBackend> backend = ChooseBackend(display);
  if (!backend) {
    std::cerr << ProgramName() << ": this build has no window (it was built without SDL2)\n";
    return kNoWindowExit;
  }
  // Refused before the terminal is taken, so the line stays in sight.
  if (const Outcome seed = CheckSeed(); !seed) {
    std::cerr << ProgramName() << ": " << Visible(seed.why()) << '\n';
    return kBadSeedExit;
  }
  if (const Outcome opened = backend->Open(); !opened) {
    backend->Close(nullptr);
    // What is missing may name the environment's values (TERM).
    std::cerr << ProgramName() << ": cannot start: " << Visible(opened.why()) << '\n';
    return 1;
  }
  bool ended = false;  // the program came to its end, not to a Halt
  try {
    return RunOn(
        *backend,
        [&] {
          program();
          ended = true;
        },
        [&] { backend->Close(ended ? &TheConsole().screen : nullptr); });
  } catch (const std::exception& e) {
    backend->Close(nullptr);
    Attach(nullptr);
    std::cerr << ProgramName() << ": " << Visible(e.what()) << '\n';
  } catch (...) {
    backend->Close(nullptr);
    Attach(nullptr);
    std::cerr << ProgramName() << ": stopped by an unexpected error\n";
  }
  return 1;
}

}  // namespace

int Run(const std::function<void()>& program, Display display) {
  const int code = RunProgram(program, display);
#ifdef TITSCR_WEB
  // A page's program returns from main on a stack the browser has rewound, where nothing would
  // hear its exit code: the page hears it this way.
  std::exit(code);
#else
  return code;
#endif
}

}  // namespace titscr
