// A slow line between a program and its terminal: what the program writes reaches the emulated
// terminal at a fixed number of bytes a second, as over a 9600-baud serial line or a congested
// remote link. Bytes the line has not carried yet wait in its queue, in order.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace e2e {

class SlowLink {
 public:
  using Clock = std::chrono::steady_clock;

  // `capacity`: the most the line holds; beyond it the program's output stays in the
  // pseudo-terminal, whose buffer fills until the program's writes wait.
  explicit SlowLink(int bytes_per_second, std::size_t capacity = 64 * 1024);

  // Queues bytes the program wrote at `now`.
  void Accept(std::string_view bytes, Clock::time_point now);
  // The bytes that have reached the terminal by `now`, taken off the queue.
  std::string Take(Clock::time_point now);
  // When the next queued byte reaches the terminal (meaningless with nothing queued).
  Clock::time_point NextArrival() const;

  std::size_t Queued() const { return queue_.size() - head_; }
  bool Full() const { return Queued() >= capacity_; }
  // The most ever queued since the start or the last ResetPeak.
  std::size_t PeakQueued() const { return peak_; }
  void ResetPeak() { peak_ = Queued(); }

 private:
  Clock::duration per_byte_;
  std::size_t capacity_;
  std::string queue_;
  std::size_t head_ = 0;
  // When the line has finished carrying everything taken so far.
  Clock::time_point free_at_{};
  std::size_t peak_ = 0;
};

}  // namespace e2e
