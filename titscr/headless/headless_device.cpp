// The headless device: scripted keys on a virtual clock.
#include "headless_device.h"

#include <algorithm>

#include "halt.h"
#include "signals.h"

namespace titscr::headless {

void HeadlessDevice::Present(Screen& s) {
  bells_ += s.bells();
  ++presents_;
  s.MarkShown();
}

void HeadlessDevice::Wait(int ms, Screen&, std::deque<char>& keys) {
  if (!script_.empty() && script_.begin()->first <= now_) return Deliver(keys);
  if (script_.empty()) {
    // Nothing more will ever arrive: a wait without end, or polling for too long, is the end of
    // input.
    if (ms < 0 || now_ - last_key_ >= idle_limit_) throw Halted{129, {}, true};
    now_ += static_cast<uint64_t>(ms);
    return;
  }
  const uint64_t next = script_.begin()->first;
  const uint64_t end = ms < 0 ? next : now_ + static_cast<uint64_t>(ms);
  now_ = std::max(now_, std::min(next, end));
  Deliver(keys);
}

void HeadlessDevice::Uninterrupted(const std::function<void()>& work) {
  HoldingEndingSignals(work);
}

std::size_t HeadlessDevice::Left() const {
  std::size_t n = 0;
  for (const auto& [t, q] : script_) n += q.size();
  return n;
}

void HeadlessDevice::Deliver(std::deque<char>& keys) {
  while (!script_.empty() && script_.begin()->first <= now_) {
    for (char c : script_.begin()->second) keys.push_back(c);
    script_.erase(script_.begin());
    last_key_ = now_;
  }
}

}  // namespace titscr::headless
