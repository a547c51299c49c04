// The Halt that every layer may throw.
#include "halt.h"

#include <utility>

namespace titscr {

void Halt(int code, std::string message) {
  throw Halted{code, std::move(message), false};
}

}  // namespace titscr
