// Internal header, not installed.
// The pacing of output to how far the terminal has got, as a state machine with no input or
// output of its own: the terminal backend tells it when a frame went out (ending in a device
// status query) and when an answer came, with the time, and asks it whether the next frame may
// go now and how many bytes a part of a frame may take on this line.
//
// A terminal answers the status query only once it has processed every byte before it, so while
// a query is unanswered the line is busy; an answer that takes longer than the line's own time,
// twice its round trip and a margin counts as lost. A terminal that has never answered is given up
// on after a few; one that answered and then lost one is no longer asked either, until an answer
// shows that it is back. The answers' times teach the line's speed and its round trip, and a
// frame is sent in parts that take about kPartSeconds on it, so that a key never waits behind
// much output.
//
// A terminal that never answers is paced all the same, at the speed the answers taught before
// they stopped, else at the speed the driver's queue is seen to drain at, else at the line's own
// speed as the system knows it: the next part goes once the line has carried the last, by the
// bytes written and that speed, or by the driver's own count of the bytes it still holds.
//
// Failure: none; times are microseconds on one monotonic clock, and any order of calls is taken.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace titscr {

class Pacer {
 public:
  // Whether the terminal answers the status query: not known yet, it does, it answered and then
  // went quiet (not asked until an answer comes again), it never does.
  enum class Answers { Unproven, Yes, Quiet, Never };
  // What Expire found.
  enum class Expiry {
    None,    // no query is past its fallback
    Lost,    // the query out counts as lost: the line is free again
    GaveUp,  // ...and it was the last one asked: the terminal is not asked again
    Quiet,   // ...and a terminal that answered has stopped: not asked until it answers again
  };
  // What an answer was taken as.
  enum class Taken {
    Late,    // an answer to an older query, or to none: it frees nothing
    Freed,   // the answer to the query out: the line is free, its speed unchanged
    Learnt,  // ...and the line's speed learnt from it (Rate)
  };

  // How long an answer may take beyond the line's own time before it counts as lost: shorter
  // while the terminal has never answered.
  static constexpr uint64_t kFallbackUs = 1'000'000, kUnprovenFallbackUs = 400'000;
  // Queries lost in a row, with none ever answered, after which the terminal is not asked again.
  static constexpr int kLostBeforeGivingUp = 3;
  // The most queries kept as owed; older ones are forgotten.
  static constexpr std::size_t kMostOwed = 8;
  // The output the line should carry in the time of one part of a frame, and the smallest part.
  static constexpr double kPartSeconds = 0.15;
  static constexpr std::size_t kSmallestPart = 64;
  // An answer quicker than this, or to fewer bytes than the smallest part, says nothing of the
  // line's speed but that it is fast enough.
  static constexpr uint64_t kQuickAnswerUs = 60'000;

  // The least time the driver's queue is watched over to learn how fast it drains.
  static constexpr uint64_t kDrainWindowUs = 100'000;

  // Whether frames should end with the status query.
  bool Asks() const { return answers_ == Answers::Unproven || answers_ == Answers::Yes; }
  // A frame of `bytes` bytes, the query at its end included, went out at `now`.
  void Sent(std::size_t bytes, uint64_t now);
  // A frame of `bytes` bytes went out at `now` without a query (the terminal is not asked).
  void Wrote(std::size_t bytes, uint64_t now);
  // The line's speed as the system knows it, in bytes a second (0: not known).
  void SetLineSpeed(double bytes_per_second) { line_speed_ = bytes_per_second; }
  // The driver holds `bytes` bytes not yet sent on the line at `now`; a driver that never
  // counts any (a pseudo-terminal's) tells nothing.
  void Queued(std::size_t bytes, uint64_t now);
  // Whether the next frame may go out at `now`: no query is out, or its fallback has passed;
  // and, for a terminal that never answers, the line has carried what went before.
  bool Free(uint64_t now) const {
    return (!in_flight_ || now >= fallback_at_) && (!Unanswered() || now >= line_free_at_);
  }
  // When Free turns true, as far as time alone decides it.
  uint64_t FreeAt() const {
    uint64_t at = in_flight_ ? fallback_at_ : 0;
    if (Unanswered()) at = std::max(at, line_free_at_);
    return at;
  }
  // Counts the query out as lost when its fallback has passed by `now`.
  Expiry Expire(uint64_t now);
  // One status answer came at `now`.
  Taken Answered(uint64_t now);
  // The most bytes one part of a frame may take (npos: no limit, the speed being unknown).
  std::size_t PartBudget() const;
  // The speed the line is paced at without answers, bytes a second; 0: unknown.
  double PaceRate() const;
  // The program ends: the last frame goes out whole, whatever the line's speed.
  void Finishing() { finishing_ = true; }
  // Stops waiting for the query out; answers still owed are counted as they come.
  void Release() { in_flight_ = false; }
  // Stops waiting for any answer: none is owed any more (the terminal is being given back).
  void Forget() {
    in_flight_ = false;
    owed_.clear();
  }
  // Whether an answer owed may still come at `now`: the newest query is not past its fallback.
  // Its bytes must not reach anyone else (the shell, the keys).
  bool AnswerDue(uint64_t now) const { return !owed_.empty() && now < owed_.back().due; }
  // Until when the answers owed may still come (0: none is owed).
  uint64_t due_until() const { return owed_.empty() ? 0 : owed_.back().due; }
  // When the newest query owed an answer went out (0: none is owed).
  uint64_t last_asked() const { return owed_.empty() ? 0 : owed_.back().sent; }

  Answers answers() const { return answers_; }
  // Whether a query is out, unanswered, and when it counts as lost.
  bool in_flight() const { return in_flight_; }
  uint64_t fallback_at() const { return fallback_at_; }
  // Queries not answered yet, those past their fallback too.
  int owed() const { return static_cast<int>(owed_.size()); }
  // Bytes a second the line was seen to carry; 0: unknown.
  double rate() const { return rate_; }

 private:
  // A query not answered yet: when it went, the bytes it followed, until when its answer is due.
  struct Query {
    uint64_t sent;
    std::size_t bytes;
    uint64_t due;
  };
  // The time the line needs for `bytes`, as far as its speed is known.
  double LineUs(std::size_t bytes) const;
  // Learns the line's speed from the answer at `now` to the query out; true when it changed.
  bool Learn(uint64_t now);

  Answers answers_ = Answers::Unproven;
  int lost_ = 0;                  // queries lost in a row while unproven
  bool in_flight_ = false;        // a query is out, unanswered, its fallback not passed
  std::deque<Query> owed_;        // queries not answered yet, oldest first
  uint64_t sent_at_ = 0;          // when the query out went
  std::size_t flight_bytes_ = 0;  // the bytes it followed, itself included
  uint64_t fallback_at_ = 0;      // when it counts as lost
  double rate_ = 0;               // bytes a second the line was seen to carry; 0: unknown
  uint64_t rtt_ = 0;              // the line's round trip, microseconds; 0: unknown
  bool finishing_ = false;        // the program ends: the last frame goes out whole

  // Whether output is paced by the line's speed alone: the terminal never answers.
  bool Unanswered() const {
    return answers_ == Answers::Never && !finishing_ && (PaceRate() > 0 || driver_counts_);
  }

  double line_speed_ = 0;          // the system's figure, bytes a second
  uint64_t line_free_at_ = 0;      // when the line has carried all that was written, at PaceRate
  bool driver_counts_ = false;     // the driver was seen holding bytes: its counts are true
  double drain_rate_ = 0;          // bytes a second the driver's queue drained at; 0: unknown
  std::size_t window_queued_ = 0;  // the queue when the drain's window opened (0: not open)
  uint64_t window_at_ = 0;         // when it opened
  std::size_t window_sent_ = 0;    // bytes written since
};

}  // namespace titscr
