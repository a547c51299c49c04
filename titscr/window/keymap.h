// What a key pressed in the window means: the bytes the key queue receives (the codes the
// terminal gives for the same key: code page 437 bytes, 0 and a scan code for an extended key),
// or one of the window's own commands. Typed text arrives apart from the key presses, in UTF-8,
// and is turned into code page 437 here too.
//
// Failure: none; a key or character the programs have no code for gives nothing.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace titscr {

struct KeyAction {
  enum Kind { Nothing, Keys, Break, Quit, ToggleFullScreen, CopyScreen };
  Kind kind = Nothing;
  std::string keys;  // for Keys
};

// The meaning of a key press: `sym` the key in the keyboard's layout, `mod` the modifiers held
// (SDL_Keymod). Keys that type a character give Nothing here; their text comes by TextToCp437
// (cp437.h).
KeyAction MapKey(SDL_Keycode sym, uint16_t mod);

}  // namespace titscr
