// The page's key table.
#include "page_keys.h"

#include <array>
#include <utility>

#include "cp437.h"
#include "keys.h"

namespace titscr {

std::string PageKeyBytes(std::string_view key) {
  // The named keys of the key event values the programs have a code for; "Esc" and the keypad's
  // old names are what older browsers send.
  static constexpr std::array<std::pair<std::string_view, char>, 13> kExtended = {{
      {"ArrowUp", scan::Up},
      {"ArrowDown", scan::Down},
      {"ArrowLeft", scan::Left},
      {"ArrowRight", scan::Right},
      {"Home", scan::Home},
      {"End", scan::End},
      {"PageUp", scan::PgUp},
      {"PageDown", scan::PgDn},
      {"Insert", scan::Ins},
      {"Delete", scan::Del},
      {"Up", scan::Up},
      {"Down", scan::Down},
      {"Del", scan::Del},
  }};
  for (const auto& [name, code] : kExtended)
    if (key == name) return std::string{'\0', code};
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -100;
    if (n >= 1 && n <= 10) return std::string{'\0', static_cast<char>(scan::F1 + n - 1)};
    if (n >= 1) return {};  // F11 and above: the browser's own
  }
  if (key == "Enter") return "\r";
  if (key == "Backspace") return "\b";
  if (key == "Tab") return "\t";
  if (key == "Escape" || key == "Esc") return "\x1b";
  // Any other name is a key with no character (Shift, CapsLock, ...): a character is one code
  // point, which TextToCp437 takes when code page 437 has it.
  std::size_t points = 0;
  for (char c : key) points += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return points == 1 ? TextToCp437(key) : std::string();
}

}  // namespace titscr
