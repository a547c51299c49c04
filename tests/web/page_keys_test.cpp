// The page's key table: a key event's value gives the codes the terminal and the window give for
// the same key; what the programs have no code for gives nothing.
#include "page_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "keys.h"

namespace titscr {
namespace {

TEST(PageKeys, KeyValuesGiveTheTerminalsCodes) {
  const struct {
    std::string key, bytes;
  } cases[] = {
      {"ArrowUp", {'\0', scan::Up}},
      {"ArrowDown", {'\0', scan::Down}},
      {"ArrowLeft", {'\0', scan::Left}},
      {"ArrowRight", {'\0', scan::Right}},
      {"Home", {'\0', scan::Home}},
      {"End", {'\0', scan::End}},
      {"PageUp", {'\0', scan::PgUp}},
      {"PageDown", {'\0', scan::PgDn}},
      {"Insert", {'\0', scan::Ins}},
      {"Delete", {'\0', scan::Del}},
      {"Del", {'\0', scan::Del}},  // an older browser's name
      {"F1", {'\0', scan::F1}},
      {"F10", {'\0', scan::F10}},
      {"Enter", "\r"},
      {"Backspace", "\b"},
      {"Tab", "\t"},
      {"Escape", "\x1b"},
      {"Esc", "\x1b"},
      {"a", "a"},
      {"Z", "Z"},
      {"7", "7"},
      {" ", " "},
      {"\xc3\xa9", "\x82"},  // é, as a French layout types it
      {"\xc3\x9f", "\xe1"},  // ß
      {"\xe2\x82\xac", ""},  // € has no byte in code page 437
      {"\xe2\x99\xaa", ""},  // ♪ would act as Enter: never taken as typed
      {"F11", ""},           // the browser's full screen
      {"F99", ""},
      {"Shift", ""},  // a name, not a character
      {"Unidentified", ""},
      {"", ""},
      {"ab", ""},  // no key's value is two characters
  };
  for (const auto& c : cases) EXPECT_EQ(PageKeyBytes(c.key), c.bytes) << c.key;
}

}  // namespace
}  // namespace titscr
