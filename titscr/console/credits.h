// Internal header, not installed.
// The toolkit's own credit and contact texts, shown by the title screen and the screen saver.
#pragma once

namespace titscr::credits {

// One line at column 26, row 7 of the title screen.
inline constexpr const char* kCredit = "Made with the titscr console toolkit";
// Put before the program's own credit text; counted as 11 characters when centring.
inline constexpr const char* kLeadIn = "Written by ";
// Four lines from column 15, at rows 13, 15, 16 and 17 of the title screen.
inline constexpr const char* kContact[4] = {
    "Questions, ideas and bug reports are always welcome:",
    "tell the titscr developers through the project's issues,",
    "and say which program and version you were using.",
    "Thank you for trying it!",
};
// One line at column 22, row 13 of the screen saver.
inline constexpr const char* kSaverCredit = "A titscr console toolkit screen saver";

}  // namespace titscr::credits
