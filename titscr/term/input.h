// Internal header, not installed.
// The terminal's input: standard input read while it is ours and decoded into keys and the
// terminal's answers, with the escape timeout kept on the caller's clock.
//
// Failure: Read says when input has ended (0) or could not be read (-1, errno set); nothing else
// fails.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keydecode.h"

namespace titscr {

class TerminalInput {
 public:
  // How long a lone Escape waits for the rest of its sequence (see KeyDecoder::EscapeTimeoutMs).
  void SetEscapeTimeout(int ms) { escape_ms_ = ms; }
  // Whether the terminal's input is ours: under a wrapper, a Ctrl-Z hands it to the shell at
  // once, before we have stopped, and what arrives then (an answer) is the shell's.
  static bool Own();
  // Reads at most `size` bytes of what standard input has at `now` (milliseconds) and decodes
  // them, appending keys to `keys`; the answers found are kept for TakeAnswers. Returns what
  // read returned: 0 at the end of input, -1 (errno set; EIO when the input is not ours, instead
  // of being stopped) when nothing was read.
  ssize_t Read(std::size_t size, uint64_t now, std::string& keys);
  // The bytes the last Read took, as they came.
  std::string_view last_bytes() const { return last_; }
  // The answers decoded since the last call, in the order they came.
  std::vector<KeyDecoder::Answer> TakeAnswers() { return decoder_.TakeAnswers(); }
  // Whether bytes wait for what follows them, and until when (milliseconds).
  bool pending() const { return decoder_.Pending(); }
  // Whether the bytes waiting could begin an answer (see KeyDecoder::MayBeAnswer).
  bool may_be_answer() const { return decoder_.MayBeAnswer(); }
  uint64_t escape_deadline() const { return escape_deadline_; }
  // The escape timeout passed with no byte: what the decoder held goes to `keys`.
  void Timeout(std::string& keys) { decoder_.Timeout(keys); }

 private:
  KeyDecoder decoder_;
  int escape_ms_ = KeyDecoder::kEscapeTimeoutMs;
  uint64_t escape_deadline_ = 0;
  std::string last_;
};

}  // namespace titscr
