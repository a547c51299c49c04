// Internal header, not installed.
// The line to the terminal and what comes back on it: frames sent the paced way, each ended with a
// device status query that the pacer waits on; the bytes that must go whatever the line's state
// sent at once; and the terminal's answers (status answers to the pacer, the background colour and
// what the terminal's identity says of its colours to the renderer) taken out of the input, waited
// for where one is owed so that none reaches the keys or the shell.
//
// Failure: none of its own: a terminal that takes nothing has its bytes abandoned (see
// TerminalOutput), one that never answers is paced without answers (see Pacer).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "background.h"
#include "clock.h"
#include "delivery.h"
#include "identity.h"
#include "input.h"
#include "output.h"
#include "pacer.h"
#include "render.h"
#include "trace.h"

namespace titscr {

// A time of the pacer's in milliseconds, rounded up so that a wait until then finds it passed.
inline uint64_t UpToMs(uint64_t micros) {
  return (micros + 999) / 1000;
}

class TerminalLink {
 public:
  // The device status query that ends every paced frame.
  static constexpr std::string_view kStatusQuery = "\x1b[5n";

  // Reads the terminal through `input`, keeps the keys it reads while waiting in `delivery`,
  // tells `renderer` the background colour and traces to `trace`.
  TerminalLink(TerminalInput& input, KeyDelivery& delivery, Renderer& renderer, Trace& trace)
      : input_(input), delivery_(delivery), renderer_(renderer), trace_(trace) {}

  TerminalOutput& output() { return out_; }
  Pacer& pacer() { return pacer_; }
  BackgroundProbe& background() { return background_; }
  IdentityProbe& identity() { return identity_; }

  // The paced way out: writes `bytes` (after what Prefix left to send) followed by the status
  // query, unless the terminal does not answer it, and tells the pacer; with `query_alone`, the
  // query goes out with no bytes too.
  void Send(std::string bytes, bool query_alone = false);
  // Bytes that go out before the next frame's.
  void Prefix(std::string bytes) { prefix_ += bytes; }
  // The one bypass of the pacing: writes `bytes` at once, for giving the terminal back.
  void WriteAtOnce(std::string_view bytes);
  // Writes `bytes` as they are, untraced (a line on standard error).
  void Write(std::string_view bytes);

  // Counts the query out as lost once its fallback has passed; for a terminal that never answers,
  // tells the pacer what the driver still holds.
  void ExpireQuery();
  // Takes the answers the input found: the status answers to the pacer, the colour and the
  // shades the identity gives to the renderer.
  void TakeAnswers();
  // Reads input until every status query is answered (and with `colour`, the colour query too)
  // or `deadline` (milliseconds) passes; keys are held in the delivery and nothing is thrown, for
  // the ways out.
  void AwaitAnswer(uint64_t deadline, bool colour = false);
  // Waits until `deadline` for the answers to the queries sent at the start; where none says
  // what the background is, COLORFGBG stands in for it, and where that says nothing either, a
  // dark background is taken with `dark_when_silent` (see BackgroundProbe::DarkWhenSilent).
  void AwaitStartup(uint64_t deadline, bool dark_when_silent);

  // Whether the next frame may go out now.
  bool Free() const { return pacer_.Free(MicrosNow()); }
  // When the query out counts as lost, in milliseconds.
  uint64_t FallbackMs() const { return UpToMs(pacer_.fallback_at()); }
  // Until when the answers owed may still come, in milliseconds: a bound that follows the line's
  // round trip.
  uint64_t DueMs() const { return UpToMs(pacer_.due_until()); }
  // Until when the answers owed are waited for before the terminal goes to the shell, in
  // milliseconds: when they are due, and on a terminal that has answered, not before the slowest
  // link taken (kSlowestAnswerMs) could bring the newest: an answer that comes later reaches the
  // shell, which takes it for typed keys.
  uint64_t OwedUntilMs() const;
  // The longest an answer is waited for on a terminal that answers: a link delaying each byte up
  // to 1.2 s each way, and a margin.
  static constexpr uint64_t kSlowestAnswerMs = 3000;
  // Whether the input waiting could be the start of an answer that is still due: it must not
  // become keys at the escape timeout.
  bool HoldingAnswer() const { return input_.may_be_answer() && pacer_.AnswerDue(MicrosNow()); }
  // Whether only part of the last frame went out, or the terminal must be shown it again whole.
  bool behind() const { return behind_; }
  void SetBehind(bool behind) { behind_ = behind; }

 private:
  TerminalInput& input_;
  KeyDelivery& delivery_;
  Renderer& renderer_;
  Trace& trace_;
  TerminalOutput out_;
  Pacer pacer_;
  BackgroundProbe background_;
  IdentityProbe identity_;
  std::string prefix_;
  bool behind_ = false;
};

}  // namespace titscr
