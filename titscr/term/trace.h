// Internal header, not installed.
// The terminal backend's trace for bug reports: with TITSCR_TRACE naming a file, one line an
// event, what went out and came in (bytes escaped) and what the backend decided, each stamped
// with the milliseconds since the terminal was taken. Off, a call costs one test of a flag: the
// detail is given in pieces (text and numbers) that are put together only when the trace is on.
//
// The trace is a new file of its own, readable by its owner alone (it holds what was typed): no
// symbolic link is followed, and of what is there already only an empty file of the user's or an
// earlier trace is replaced (by a new file, so that other names of it keep their contents);
// nothing else is opened, so a FIFO never holds the program.
//
// Failure: a trace that cannot be made or written leaves the trace off and says why (failure);
// the program runs on as without it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace titscr {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() { Close(); }

  // Starts tracing to a new file at `path`, its clock at zero now; nothing when the path is null
  // or empty.
  void Open(const char* path);
  // Why the trace asked for is not written (or stopped being written), as one line, and forgets
  // it; empty when it is written.
  std::string TakeFailure() { return std::exchange(failure_, {}); }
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
  // Notes why the trace at `path` is not written.
  void Fail(std::string_view path, std::string_view why);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string failure_;
  uint64_t start_us_ = 0;
};

}  // namespace titscr
