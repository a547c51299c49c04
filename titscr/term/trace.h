// Internal header, not installed.
// The terminal backend's trace for bug reports: with TITSCR_TRACE naming a file, one line an
// event, what went out and came in (bytes escaped) and what the backend decided, each stamped
// with the milliseconds since the terminal was taken. Off, a call costs one test of a flag: the
// detail is given in pieces (text and numbers) that are put together only when the trace is on.
//
// Failure: a trace file that cannot be opened or written leaves the trace off; the program runs
// on as without it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace titscr {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() { Close(); }

  // Starts tracing to the file at `path` (replaced), its clock at zero now; nothing when the
  // path is null or empty.
  void Open(const char* path);
  // Ends the trace and closes its file.
  void Close();
  // Writes one event now: its name and what it says, the pieces of `detail` one after another.
  template <class... Pieces>
  void Event(std::string_view name, const Pieces&... detail) {
    if (!file_) return;
    std::string text;
    (Append(text, detail), ...);
    Write(name, text);
  }
  // Writes the event `name` for `bytes` that went out or came in: their count, then them escaped.
  void Bytes(std::string_view name, std::string_view bytes) {
    if (file_) Write(name, std::to_string(bytes.size()) + " " + Escaped(bytes));
  }
  // `bytes` as one line of text: printable ASCII as it is, the rest as \e, \r, \n, \xHH.
  static std::string Escaped(std::string_view bytes);

 private:
  template <class T>
  static void Append(std::string& text, const T& piece) {
    if constexpr (std::is_arithmetic_v<T>) {
      text += std::to_string(piece);
    } else {
      text += piece;
    }
  }
  // Writes one line: the time, the event's name and its detail.
  void Write(std::string_view name, std::string_view detail);

  std::FILE* file_ = nullptr;
  uint64_t start_us_ = 0;
};

}  // namespace titscr
