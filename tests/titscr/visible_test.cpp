// Text from outside made visible before it is echoed: on a UTF-8 terminal and on the screen.
#include <gtest/gtest.h>

#include <string>

#include "titscr.h"

using titscr::EchoedOn;
using titscr::Visible;

namespace {

TEST(Visible, OnlyWhatWouldActIsWrittenAsItsCode) {
  struct Case {
    std::string text, terminal, screen;
  };
  const Case cases[] = {
      {"plain/path name.dat", "plain/path name.dat", "plain/path name.dat"},
      // The title, a clear and a clipboard write, as a hostile file name carries them.
      {"\x1b]2;x\a\x1b[2J\x1b]52;c;eA==\a", "\\x1b]2;x\\x07\\x1b[2J\\x1b]52;c;eA==\\x07",
       "\\x1b]2;x\\x07\\x1b[2J\\x1b]52;c;eA==\\x07"},
      {std::string("a\0b\r\n\b\x7f", 7), "a\\x00b\\x0d\\x0a\\x08\\x7f",
       "a\\x00b\\x0d\\x0a\\x08\\x7f"},
      // UTF-8 letters stay; on the screen every byte from 128 up is a glyph.
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"},
      // C1's CSI as a character and as a lone byte, both of which some terminals obey.
      {"\xc2\x9b"
       "2J \x9b"
       "2J",
       "\\xc2\\x9b2J \\x9b2J",
       "\xc2\x9b"
       "2J \x9b"
       "2J"},
      // Code page 437 letters as typed (130 is an e with an acute): no UTF-8 on a terminal.
      {"\x82t\xe9", "\\x82t\\xe9", "\x82t\xe9"},
      // Overlong forms, a surrogate, a code point past U+10FFFF, a character cut short.
      {"\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82",
       "\\xc0\\xaf \\xe0\\x80\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xe2\\x82",
       "\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Visible(c.text), c.terminal) << c.text;
    EXPECT_EQ(Visible(c.text, EchoedOn::Screen), c.screen) << c.text;
    // Made visible once, a text stays as it is.
    EXPECT_EQ(Visible(Visible(c.text)), c.terminal) << c.text;
  }
}

}  // namespace
