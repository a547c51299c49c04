// The keys on their way from the terminal's decoder to the key queue.
#include "delivery.h"

#include <utility>

namespace titscr {

int KeyDelivery::ReadAsInput(int key, int other, int another) {
  const bool programs_key = key == 27 || key == 13 || key == 10 || key == 9 || key == 8;
  if (key <= 0 || key >= 32 || programs_key || key == other || key == another) return -1;
  return key;
}

bool KeyDelivery::CutAt(int key, std::string& decoded, std::string& after) {
  if (key < 0) return false;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == '\0') {
      ++i;  // an extended key's scan code is no key of its own
    } else if (decoded[i] == static_cast<char>(key)) {
      after = decoded.substr(i + 1);
      decoded.resize(i);
      return true;
    }
  }
  return false;
}

bool KeyDelivery::Deliver(std::string decoded, bool hidden, std::deque<char>& keys) {
  // Nothing after the quit key counts: the program ends.
  if (std::string dropped; CutAt(quit_key_, decoded, dropped)) quit_asked_ = true;
  std::string after;
  if (CutAt(suspend_key_, decoded, after)) suspend_asked_ = true;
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
  for (const int key : {suspend_key_, quit_key_})
    for (std::string after; CutAt(key, decoded, after); after.clear()) decoded += after;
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
