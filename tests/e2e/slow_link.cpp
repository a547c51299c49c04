/*
 * Models the line as a byte queue and a time, free_at_, up to which its carrying is accounted for.
 * Accept appends and Take removes what the elapsed time allows, both using times the caller
 * supplies.
 */
#include "slow_link.h"

#include <algorithm>

namespace e2e {

SlowLink::SlowLink(int bytes_per_second, std::size_t capacity)
    : per_byte_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / std::max(bytes_per_second, 1)))),
      capacity_(capacity) {}

void SlowLink::Accept(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return;
  // An idle line starts carrying at once; a busy one after what it already holds.
  if (Queued() == 0) free_at_ = std::max(free_at_, now);
  queue_.append(bytes);
  peak_ = std::max(peak_, Queued());
}

std::string SlowLink::Take(Clock::time_point now) {
  if (Queued() == 0 || now < free_at_ + per_byte_) return {};
  const auto carried = static_cast<std::size_t>((now - free_at_) / per_byte_);
  const std::size_t n = std::min(carried, Queued());
  std::string out = queue_.substr(head_, n);
  head_ += n;
  // Advances by whole bytes only, not to `now`, so the time spent on a partly carried byte counts
  // in the next call.
  free_at_ += per_byte_ * static_cast<long>(n);
  if (head_ == queue_.size() || head_ > 64 * 1024) {
    queue_.erase(0, head_);
    head_ = 0;
  }
  return out;
}

SlowLink::Clock::time_point SlowLink::NextArrival() const {
  return free_at_ + per_byte_;
}

}  // namespace e2e
