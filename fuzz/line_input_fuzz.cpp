// Feeds arbitrary key bytes to line input and the prompts built on it: they must never crash,
// hang or return a line that breaks their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "headless.h"
#include "titscr.h"

namespace hl = titscr::headless;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  hl::Start();
  hl::SetIdleLimit(0);
  // The first byte picks what reads the keys; the rest are the keys.
  const int mode = data[0] % 4;
  hl::Keys(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    for (;;) {
      switch (mode) {
        case 0: {
          std::string line = titscr::ReadLine();
          if (line.size() > 126) std::abort();
          for (char c : line)
            if (static_cast<unsigned char>(c) < 32) std::abort();
          break;
        }
        case 1: {
          int16_t n = 0;
          titscr::NumQues("? ", "no", titscr::Nums(0, 100), n);
          if (n < 0 || n > 100) std::abort();
          break;
        }
        case 2: {
          char c = 0;
          titscr::AnsQues("? ", "no", titscr::Chars("NY"), c);
          if (c != 'N' && c != 'Y') std::abort();
          break;
        }
        default: {
          std::string z(static_cast<std::size_t>(data[0]), 'x');
          titscr::Edit(1, 20, 255, z);
          if (z.size() > 255) std::abort();
          break;
        }
      }
    }
  } catch (const titscr::Halted&) {
    // the keys ran out
  }
  const auto& m = hl::Model();
  if (m.x() < 1 || m.x() > 80 || m.y() < 1 || m.y() > m.rows()) std::abort();
  return 0;
}
