// The pacing state machine: queries out, answers taken, the line's speed learnt from them.
#include "pacer.h"

#include <algorithm>
#include <string>

namespace titscr {

double Pacer::LineUs(std::size_t bytes) const {
  return rate_ > 0 ? 1e6 * static_cast<double>(bytes) / rate_ : 0;
}

void Pacer::Sent(std::size_t bytes, uint64_t now) {
  Wrote(bytes, now);
  in_flight_ = true;
  sent_at_ = now;
  flight_bytes_ = bytes;
  // The time the line needs for these bytes, as far as it is known, its round trip and a margin.
  fallback_at_ = now + (answers_ == Answers::Yes ? kFallbackUs : kUnprovenFallbackUs) + 2 * rtt_ +
                 static_cast<uint64_t>(3 * LineUs(bytes));
  owed_.push_back({now, bytes, fallback_at_});
  if (owed_.size() > kMostOwed) owed_.pop_front();
}

Pacer::Expiry Pacer::Expire(uint64_t now) {
  if (!in_flight_ || now < fallback_at_) return Expiry::None;
  // Late or lost: the next frame may go. A late answer still counts for its own query.
  in_flight_ = false;
  if (answers_ == Answers::Yes) {
    // It answered before and now does not: every frame would wait for a lost answer.
    answers_ = Answers::Quiet;
    return Expiry::Quiet;
  }
  if (answers_ == Answers::Unproven && ++lost_ >= kLostBeforeGivingUp) {
    answers_ = Answers::Never;
    return Expiry::GaveUp;
  }
  return Expiry::Lost;
}

Pacer::Taken Pacer::Answered(uint64_t now) {
  // Any answer shows the terminal answers, one that had gone quiet too.
  answers_ = Answers::Yes;
  lost_ = 0;
  if (owed_.empty()) return Taken::Late;  // an answer to no query of ours
  const Query q = owed_.front();
  owed_.pop_front();
  Taken taken = Taken::Late;
  if (in_flight_ && owed_.empty()) {
    in_flight_ = false;
    taken = Learn(now) ? Taken::Learnt : Taken::Freed;
  }
  // The round trip is what the answer took beyond the line's time for the bytes before it. It
  // goes up at once and down slowly: the wait for an answer must not undercut the line.
  const double took = static_cast<double>(now > q.sent ? now - q.sent : 0) - LineUs(q.bytes);
  const uint64_t trip = took > 0 ? static_cast<uint64_t>(took) : 0;
  rtt_ = trip > rtt_ ? trip : (7 * rtt_ + trip) / 8;
  return taken;
}

bool Pacer::Learn(uint64_t now) {
  // What the line carried: a lower bound, for the answer's own trip counts in. A quick answer
  // only says the line is fast enough; a slow one is taken when it is faster than thought, or
  // when the bytes filled a part and so say how slow the line is.
  const uint64_t micros = std::max<uint64_t>(now > sent_at_ ? now - sent_at_ : 0, 100);
  const double seen = static_cast<double>(flight_bytes_) * 1e6 / static_cast<double>(micros);
  const double before = rate_;
  if (micros < kQuickAnswerUs || flight_bytes_ < kSmallestPart) {
    if (rate_ > 0) rate_ = std::max(rate_, seen);
  } else if (rate_ <= 0 || seen > rate_ || 2 * flight_bytes_ >= PartBudget()) {
    rate_ = seen;
  }
  return rate_ != before;
}

std::size_t Pacer::PartBudget() const {
  const double rate = Unanswered() ? PaceRate() : rate_;
  if (rate <= 0 || finishing_) return std::string::npos;
  return std::max(kSmallestPart, static_cast<std::size_t>(rate * kPartSeconds));
}

double Pacer::PaceRate() const {
  if (rate_ > 0) return rate_;
  return drain_rate_ > 0 ? drain_rate_ : line_speed_;
}

void Pacer::Wrote(std::size_t bytes, uint64_t now) {
  window_sent_ += bytes;
  const double rate = PaceRate();
  if (rate <= 0) {
    line_free_at_ = now;
    return;
  }
  line_free_at_ =
      std::max(line_free_at_, now) + static_cast<uint64_t>(1e6 * static_cast<double>(bytes) / rate);
}

void Pacer::Queued(std::size_t bytes, uint64_t now) {
  if (bytes > 0) driver_counts_ = true;
  if (!driver_counts_) return;
  // Over a window in which the queue never ran dry, what left it is what the line carried.
  if (window_queued_ > 0 && bytes > 0 && now >= window_at_ + kDrainWindowUs) {
    const std::size_t in = window_queued_ + window_sent_;
    if (in > bytes) {
      const double seen =
          static_cast<double>(in - bytes) * 1e6 / static_cast<double>(now - window_at_);
      drain_rate_ = drain_rate_ > 0 ? (drain_rate_ + seen) / 2 : seen;
    }
  }
  if (bytes == 0 || window_queued_ == 0 || now >= window_at_ + kDrainWindowUs) {
    window_queued_ = bytes;
    window_at_ = now;
    window_sent_ = 0;
  }
  // The driver's count is the truth of what the line still has to carry; at a speed not known
  // yet, the queue is looked at again a window later, when its drain tells the speed.
  const double rate = PaceRate();
  if (bytes == 0) {
    line_free_at_ = now;
  } else if (rate > 0) {
    line_free_at_ = now + static_cast<uint64_t>(1e6 * static_cast<double>(bytes) / rate);
  } else {
    line_free_at_ = now + kDrainWindowUs;
  }
}

}  // namespace titscr
