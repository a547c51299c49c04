// The title screen that opens both programs, and the random colour it and the screen saver use.
// A wrong answer to its question is said on the screen and asked for again; nothing else fails.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace titscr {

// What the title screen tells a newcomer where the toolkit's contact lines stand: four lines of
// at most 64 characters, from column 15 of rows 13, 15, 16 and 17 (a longer one is cut there).
// A program sets them once, before its title; unset (or all empty), the title shows the contact
// lines.
void SetTitleNotes(const std::array<std::string, 4>& lines);

// Sets the text colour to a random one of 1..15.
void PickColor();
// Seeds the random numbers, shows the title until a key is pressed, and when `astm` offers the
// 43/50-line screen; `evm` tells whether it was chosen.
void PrintScreen(std::string_view np, std::string_view athr, double v, bool astm, bool& evm);

}  // namespace titscr
