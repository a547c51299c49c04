// Internal header, not installed: the terminal's monotonic clock, in the two grains its parts
// keep time in.
//
// Failure: none.
#pragma once

#include <chrono>
#include <cstdint>

namespace titscr {

// Microseconds on the monotonic clock: the pacer's and the trace's grain.
inline uint64_t MicrosNow() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Milliseconds on the monotonic clock: the waits' grain.
inline uint64_t MonotonicMs() {
  return MicrosNow() / 1000;
}

}  // namespace titscr
