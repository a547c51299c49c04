// The keys on their way from the terminal's decoder to the key queue.
#include "delivery.h"

#include <utility>

namespace titscr {

int KeyDelivery::SuspendKeyFor(int susp, int intr, int quit) {
  const bool programs_key = susp == 27 || susp == 13 || susp == 10 || susp == 9 || susp == 8;
  if (susp <= 0 || susp >= 32 || programs_key || susp == intr || susp == quit) return -1;
  return susp;
}

bool KeyDelivery::CutAtSuspendKey(std::string& decoded, std::string& after) const {
  if (suspend_key_ < 0) return false;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == '\0') {
      ++i;  // an extended key's scan code is no key of its own
    } else if (decoded[i] == static_cast<char>(suspend_key_)) {
      after = decoded.substr(i + 1);
      decoded.resize(i);
      return true;
    }
  }
  return false;
}

bool KeyDelivery::Deliver(std::string decoded, bool hidden, std::deque<char>& keys) {
  std::string after;
  if (CutAtSuspendKey(decoded, after)) suspend_asked_ = true;
  bool queued = false;
  if (hidden) {
    held_ += decoded;
  } else if (!decoded.empty()) {
    keys.insert(keys.end(), decoded.begin(), decoded.end());
    queued = true;
  }
  held_ += after;
  return queued;
}

void KeyDelivery::Hold(std::string decoded) {
  for (std::string after; CutAtSuspendKey(decoded, after); after.clear()) decoded += after;
  held_ += decoded;
}

bool KeyDelivery::Release(bool hidden, std::deque<char>& keys) {
  if (hidden || held_.empty()) return false;
  keys.insert(keys.end(), held_.begin(), held_.end());
  held_.clear();
  return true;
}

bool KeyDelivery::TakeSuspendAsked() {
  return std::exchange(suspend_asked_, false);
}

}  // namespace titscr
