// Internal header, not installed.
// The terminal backend's trace for bug reports: with TITSCR_TRACE naming a file, one line an
// event, what went out and came in (bytes escaped) and what the backend decided, each stamped
// with the milliseconds since the terminal was taken. Off, every call site costs one test of a
// flag.
//
// Failure: a trace file that cannot be opened or written leaves the trace off; the program runs
// on as without it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace titscr {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() { Close(); }

  // Starts tracing to the file at `path` (replaced), the clock at `now_us`; nothing when the
  // path is null or empty.
  void Open(const char* path, uint64_t now_us);
  // Ends the trace and closes its file.
  void Close();
  // Whether events are written: callers test it before they build a line.
  bool on() const { return file_ != nullptr; }
  // Writes one event at `now_us`: its name and what it says.
  void Event(uint64_t now_us, std::string_view name, std::string_view detail = {});
  // `bytes` as one line of text: printable ASCII as it is, the rest as \e, \r, \n, \xHH.
  static std::string Escaped(std::string_view bytes);

 private:
  std::FILE* file_ = nullptr;
  uint64_t start_us_ = 0;
};

}  // namespace titscr
