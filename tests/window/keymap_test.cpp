// The window's key table: the same codes as the terminal's keys, the window's own commands, and
// typed text in code page 437.
#include "keymap.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "cp437.h"
#include "keys.h"

namespace titscr {
namespace {

std::string Ext(char scan_code) {
  return {'\0', scan_code};
}

TEST(KeyMap, KeysGiveTheTerminalsCodes) {
  const struct {
    SDL_Keycode sym;
    uint16_t mod;
    std::string keys;
  } cases[] = {
      {SDLK_UP, 0, Ext(scan::Up)},
      {SDLK_DOWN, KMOD_SHIFT, Ext(scan::Down)},
      {SDLK_LEFT, 0, Ext(scan::Left)},
      {SDLK_RIGHT, KMOD_NUM, Ext(scan::Right)},
      {SDLK_HOME, 0, Ext(scan::Home)},
      {SDLK_END, 0, Ext(scan::End)},
      {SDLK_PAGEUP, 0, Ext(scan::PgUp)},
      {SDLK_PAGEDOWN, 0, Ext(scan::PgDn)},
      {SDLK_INSERT, 0, Ext(scan::Ins)},
      {SDLK_DELETE, 0, Ext(scan::Del)},
      {SDLK_F1, 0, Ext(scan::F1)},
      {SDLK_F5, 0, Ext(63)},
      {SDLK_F10, 0, Ext(scan::F10)},
      {SDLK_F11, 0, ""},
      {SDLK_KP_8, 0, Ext(scan::Up)},  // Num Lock off: the keypad steers
      {SDLK_KP_8, KMOD_NUM, ""},      // on: its digit comes as text
      {SDLK_KP_PERIOD, 0, Ext(scan::Del)},
      {SDLK_RETURN, 0, "\r"},
      {SDLK_KP_ENTER, KMOD_NUM, "\r"},
      {SDLK_BACKSPACE, 0, "\b"},
      {SDLK_TAB, 0, "\t"},
      {SDLK_ESCAPE, 0, "\x1b"},
      {SDLK_a, KMOD_LCTRL, "\x01"},
      {SDLK_z, KMOD_RCTRL, "\x1a"},
      {SDLK_2, KMOD_LCTRL, Ext(scan::Nul)},
      {SDLK_a, 0, ""},  // text comes apart
      {SDLK_SPACE, 0, ""},
  };
  for (const auto& c : cases) {
    const KeyAction a = MapKey(c.sym, c.mod);
    EXPECT_EQ(a.keys, c.keys) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
    EXPECT_EQ(a.kind, c.keys.empty() ? KeyAction::Nothing : KeyAction::Keys)
        << SDL_GetKeyName(c.sym);
  }
}

TEST(KeyMap, TheWindowsOwnCommands) {
  const struct {
    SDL_Keycode sym;
    uint16_t mod;
    KeyAction::Kind kind;
  } cases[] = {
      {SDLK_c, KMOD_LCTRL, KeyAction::Break},
      {SDLK_c, KMOD_LCTRL | KMOD_CAPS, KeyAction::Break},
      {SDLK_BACKSLASH, KMOD_RCTRL, KeyAction::Quit},
      {SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, KeyAction::CopyScreen},
      {SDLK_RETURN, KMOD_LALT, KeyAction::ToggleFullScreen},
      {SDLK_KP_ENTER, KMOD_RALT, KeyAction::ToggleFullScreen},
      {SDLK_c, 0, KeyAction::Nothing},
      {SDLK_c, KMOD_LSHIFT, KeyAction::Nothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapKey(c.sym, c.mod).kind, c.kind) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
}

TEST(KeyMap, TypedTextBecomesCodePage437) {
  const struct {
    std::string utf8, cp437;
  } cases[] = {
      {"a", "a"},
      {"Hello, World!", "Hello, World!"},
      {"\xc3\xa9", "\x82"},              // é
      {"\xc3\x9f\xc3\xb1", "\xe1\xa4"},  // ß ñ
      {"\xe2\x82\xac", ""},              // € has no byte
      {"x\xe2\x82\xacy", "xy"},
      {"\x01\x7f", ""},                              // control characters are keys, not text
      {"\xe2\x99\xaa\xe2\x86\x90\xe2\x98\xba", ""},  // ♪ ← ☺ would act as Enter, Escape, Ctrl-A
      {"\xff"
       "a",
       "a"},                     // not UTF-8
      {"a\xc3", "a"},            // cut short
      {"\xf0\x9f\x98\x80", ""},  // beyond the set
  };
  for (const auto& c : cases) EXPECT_EQ(TextToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace titscr
