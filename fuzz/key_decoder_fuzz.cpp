// Feeds arbitrary terminal bytes, split into arbitrary reads with escape timeouts between some of
// them, to the key decoder: it must never crash, and every extended key it gives must be a 0
// followed by a second code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keydecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  titscr::KeyDecoder dec;
  std::string keys;
  std::size_t i = 0;
  // Each chunk: a length byte (its top bit asks for a timeout after the chunk), then the bytes.
  while (i < size) {
    const uint8_t head = data[i++];
    const std::size_t n = std::min<std::size_t>(head & 0x3F, size - i);
    dec.Feed(std::string_view(reinterpret_cast<const char*>(data + i), n), keys);
    i += n;
    if (head & 0x80) dec.Timeout(keys);
  }
  dec.Timeout(keys);
  if (dec.Pending()) std::abort();
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k] != 0) continue;
    if (k + 1 >= keys.size()) std::abort();  // an extended key lost its scan code
    ++k;
  }
  return 0;
}
