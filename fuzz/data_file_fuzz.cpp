// Reads arbitrary bytes as a sentence data file: the reader must never crash, must keep every
// entry within its length, and what it read must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace blathermill;
  auto first = std::make_unique<State>();
  ParseData(std::string_view(reinterpret_cast<const char*>(data), size), first->is, first->sc);
  first->Recount();
  for (int l = 1; l <= 5; ++l) {
    for (int e = 1; e <= kEntries; ++e)
      if (first->is[l][e].size() > 100) std::abort();
    if (first->Count(l) < 0 || first->Count(l) > kEntries) std::abort();
  }
  for (int e = 1; e <= kSides; ++e)
    if (first->sc[e].size() > 255) std::abort();

  auto second = std::make_unique<State>();
  ParseData(FormatData(first->is, first->sc), second->is, second->sc);
  for (int l = 1; l <= 5; ++l)
    for (int e = 1; e <= kEntries; ++e)
      if (first->is[l][e] != second->is[l][e]) std::abort();
  for (int e = 1; e <= kSides; ++e)
    if (first->sc[e] != second->sc[e]) std::abort();
  return 0;
}
