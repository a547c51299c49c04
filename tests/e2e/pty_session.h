// A program running in a pseudo-terminal under test: what it is sent as a terminal sends keys,
// what it writes run through an emulated screen, its window size, signals, terminal modes and
// exit. Every wait is bounded, and the program never outlives the session.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulated_screen.h"
#include "slow_link.h"

namespace e2e {

using Ms = std::chrono::milliseconds;

// The bytes a terminal sends for a key (the normal cursor-key forms).
namespace key {
inline constexpr std::string_view Enter = "\r", Esc = "\x1b", Backspace = "\x7f", Tab = "\t",
                                  Up = "\x1b[A", Down = "\x1b[B", Right = "\x1b[C", Left = "\x1b[D",
                                  Home = "\x1b[H", End = "\x1b[F", Ins = "\x1b[2~", Del = "\x1b[3~",
                                  PgUp = "\x1b[5~", PgDn = "\x1b[6~", F1 = "\x1bOP",
                                  F10 = "\x1b[21~";
}  // namespace key

// What to start and how.
struct Launch {
  std::string program;
  std::vector<std::string> args;
  // Added to a small fixed environment (PATH, HOME, LANG=C.UTF-8, TERM, sanitizer options).
  std::vector<std::pair<std::string, std::string>> env;
  std::string cwd;  // empty: the current directory
  int cols = 80;
  int rows = 25;
  std::string term = "xterm-256color";
  // The line from the program to the terminal, in bytes a second; 0: as fast as it writes.
  int link_bytes_per_second = 0;
  // The line's speed in baud as the pseudo-terminal reports it, as a serial line's driver does
  // (a speed_t such as B9600); 0: the pseudo-terminal's own (38400).
  unsigned line_speed = 0;
  // Whether the terminal answers a query for its default background colour, and whether its
  // answer is white (a light theme) rather than black.
  bool answers_background = true;
  bool light_background = false;
  // A real terminal's connection (xterm -S): everything the program writes goes to it as well,
  // and what it sends back (its answers) goes to the program in place of the emulator's own.
  int real_terminal = -1;
  // How long what the terminal sends (keys and answers) takes to reach the program, as over a
  // remote link.
  Ms input_delay{0};
  // What the terminal says it is when asked (its secondary device attributes, "P;V;C"), in place
  // of the emulator's own; empty: the emulator's.
  std::string identity;
};

// How the program ended.
struct ExitStatus {
  bool exited = false;  // ended by itself (else killed by `signal`)
  int code = -1;
  int signal = 0;
  rusage usage{};  // the program's own use of the machine
};
std::string Describe(const ExitStatus& s);

class PtySession {
 public:
  // Starts the program in a fresh pseudo-terminal of the given size; throws when it cannot.
  explicit PtySession(const Launch& launch);
  // Kills the program if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Sends bytes as typed (text as UTF-8, keys as in `key`).
  void Send(std::string_view bytes);
  // Reads what the program wrote, waiting up to `wait` for the first byte; returns the count.
  std::size_t Pump(Ms wait = Ms(0));

  // Waits until `done` holds, reading the program's output meanwhile; on time-out the failure
  // names `what` and shows the screen.
  testing::AssertionResult WaitUntil(const std::function<bool()>& done, std::string_view what,
                                     Ms timeout = Ms(5000));
  // Waits until the screen shows `utf8` somewhere.
  testing::AssertionResult WaitForText(std::string_view utf8, Ms timeout = Ms(5000));

  // Resizes the window: the emulator, then the pseudo-terminal (the program gets SIGWINCH).
  void Resize(int cols, int rows);
  void Signal(int sig);
  // Closes the terminal's side of the pseudo-terminal, as closing the window does.
  void Hangup();

  // Waits for the program to end (reading its output meanwhile); empty on time-out.
  std::optional<ExitStatus> WaitExit(Ms timeout = Ms(5000));
  bool running() const { return pid_ > 0 && !status_; }
  pid_t pid() const { return pid_; }

  // The pseudo-terminal's modes now, and as they were before the program started.
  termios Modes() const;
  const termios& InitialModes() const { return initial_modes_; }

  // What the terminal does with its answers to the program's queries: gives them at once (as
  // a terminal does), holds them until told to give them again, or drops them (a terminal that
  // never answers).
  enum class Answers { Given, Held, Dropped };
  void SetAnswers(Answers a);
  // Sends each answer longer than `at` bytes in two parts, its first `at` bytes at once and the
  // rest `gap` later (zero: whole).
  void SplitAnswers(Ms gap, std::size_t at = 2) {
    split_gap_ = gap;
    split_at_ = at;
  }
  // The answers the terminal has made so far, given or not.
  int AnswersMade() const { return answers_made_; }

  // Bytes the program has written so far.
  std::size_t BytesWritten() const { return bytes_written_; }
  // The slow line between the program and the terminal; null when there is none.
  SlowLink* link() { return link_.get(); }
  const EmulatedScreen& screen() const { return screen_; }
  std::string Dump() const { return screen_.Dump(); }

 private:
  void Reap(int wait_flags);
  std::size_t PumpLink(Ms wait);
  std::size_t PumpReal(Ms wait);
  // Queues bytes for the program, to arrive `after` the input delay has passed.
  void Queue(std::string_view bytes, Ms after = Ms(0));
  // Writes what has arrived by now to the program; returns how long until the next bytes do.
  Ms Deliver();
  // Writes bytes to the program at once.
  void WriteNow(std::string_view bytes);

  EmulatedScreen screen_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can still be read once the program has ended
  pid_t pid_ = -1;
  termios initial_modes_{};
  std::optional<ExitStatus> status_;
  std::size_t bytes_written_ = 0;
  std::unique_ptr<SlowLink> link_;
  Answers answers_ = Answers::Given;
  std::string held_answers_;
  int answers_made_ = 0;
  int real_ = -1;  // the real terminal's connection, or -1
  Ms input_delay_{0};
  Ms split_gap_{0};
  std::size_t split_at_ = 2;
  // Bytes on their way to the program, with when they arrive, in order.
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> in_flight_;
};

// Whether the program left its terminal as it found it: the modes it had, the cursor shown, the
// normal screen and a plain pen.
testing::AssertionResult GaveTheTerminalBack(const PtySession& s);

// Whether two sets of terminal modes are the same (flags and control characters).
bool SameModes(const termios& a, const termios& b);
// The flags of a set of modes, for a failure message.
std::string DescribeModes(const termios& t);

}  // namespace e2e
