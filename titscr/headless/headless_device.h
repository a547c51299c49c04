// Internal header, not installed: the headless device of the tests, a script of timed keys and
// a virtual clock. A wait jumps the clock to the next scripted key or to its end; once the script
// is used up, input counts as ended.
//
// Failure: as the terminal's: once the script is used up, a wait for a key ends the program as an
// end of input would (a Halt).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "backend.h"

namespace titscr::headless {

class HeadlessDevice final : public Backend {
 public:
  explicit HeadlessDevice(int max_rows) : max_rows_(max_rows) {}

  void Present(Screen& s) override;
  void Wait(int ms, Screen& s, std::deque<char>& keys) override;
  uint64_t Now() override { return now_; }
  bool Hidden() const override { return now_ >= hidden_from_ && now_ < hidden_until_; }
  int MaxRows() override { return max_rows_; }
  void Uninterrupted(const std::function<void()>& work) override;

  // Keys that arrive when the virtual clock reaches `at`.
  void Add(uint64_t at, std::string_view bytes) { script_[at].append(bytes); }
  // Keys scripted but not delivered yet.
  std::size_t Left() const;
  // How long polling may go on with no key left before input counts as ended.
  void SetIdleLimit(uint64_t ms) { idle_limit_ = ms; }
  // The window is too small to show the screen in [from, until) on the virtual clock.
  void HiddenBetween(uint64_t from, uint64_t until) {
    hidden_from_ = from;
    hidden_until_ = until;
  }
  // Bells rung and frames shown so far.
  int bells() const { return bells_; }
  int presents() const { return presents_; }

 private:
  // Moves every key due by now into the queue.
  void Deliver(std::deque<char>& keys);

  int max_rows_;
  uint64_t now_ = 0;
  uint64_t last_key_ = 0;
  uint64_t idle_limit_ = 10 * 60 * 1000;
  uint64_t hidden_from_ = 0, hidden_until_ = 0;
  int bells_ = 0;
  int presents_ = 0;
  std::map<uint64_t, std::string> script_;
};

}  // namespace titscr::headless
