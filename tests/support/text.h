// Reading text off a screen or out of a file in tests: trailing blanks cut, occurrences counted.
#pragma once

#include <string>
#include <string_view>

namespace support {

// `s` without its trailing blanks.
std::string Trim(std::string s);
// How often `what` occurs in `text`, overlapping occurrences included.
int Count(std::string_view text, std::string_view what);

}  // namespace support
