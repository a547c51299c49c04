// Questions that repeat until the answer is one the caller allows, the one-text editor, and the
// two small helpers they share.
//
// Failure: none reaches the caller: a wrong answer is said on the screen and asked for again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console.h"

namespace titscr {

// Empties the keyboard buffer; given character 0 (the first code of an extended key) it also
// takes the second code, waiting for it if need be.
void ClearKeys(char a);
// Asks until the number typed is in `choices`; `msg` on a line of its own after each wrong answer.
void NumQues(std::string_view prompt, std::string_view msg, const Numset& choices, int16_t& num);
// Asks until the upper-cased first character typed is in `choices`.
void AnsQues(std::string_view prompt, std::string_view msg, const Charset& choices, char& ch);
// Blanks `lth` cells (at least one) from (x, y) on, running on into the next rows.
void EraseChar(int x, int y, int lth);
// Lets the user edit `z` in place from (x, y), at most `len` characters, until Enter.
void Edit(int x, int y, int len, std::string& z);

}  // namespace titscr
