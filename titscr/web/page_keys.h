// What a key pressed on the page means: the bytes the key queue receives for a key event's `key`
// value (a character in the keyboard's layout, or a named key such as "ArrowUp"), the same codes
// the terminal and the window give: code page 437 bytes, 0 and a scan code for an extended key.
//
// Failure: none; a key or character the programs have no code for gives nothing.
#pragma once

#include <string>
#include <string_view>

namespace titscr {

// The bytes for the key event value `key`; the page passes on no key held with Ctrl, Alt or the
// system key, which stay the browser's.
std::string PageKeyBytes(std::string_view key);

}  // namespace titscr
