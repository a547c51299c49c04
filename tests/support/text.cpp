/*
 * Cuts trailing blanks and counts occurrences in strings.
 */
#include "support/text.h"

namespace support {

std::string Trim(std::string s) {
  // With nothing but blanks, npos + 1 wraps to 0 and everything is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

int Count(std::string_view text, std::string_view what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace support
