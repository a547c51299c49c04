// What every backend does unless its device says otherwise.
#include "backend.h"

#include <iostream>

namespace titscr {

void Backend::Say(const std::string& line) {
  std::cerr << line << '\n';
}

}  // namespace titscr
