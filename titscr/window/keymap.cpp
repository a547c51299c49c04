// The key table of the window.
#include "keymap.h"

#include "keys.h"

namespace titscr {
namespace {

KeyAction Bytes(std::string b) {
  return {KeyAction::Keys, std::move(b)};
}

// Builds the two-byte form of a key that has no character: a zero byte, then the scan code. The
// brace list gives the string its length, so the leading zero is kept rather than ending it.
KeyAction Extended(char scan_code) {
  return Bytes(std::string{'\0', scan_code});
}

// The scan code of a navigation key, or 0; the keypad's keys count when Num Lock is off, as
// they type digits when it is on.
char NavigationScan(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_HOME:
      return scan::Home;
    case SDLK_UP:
      return scan::Up;
    case SDLK_PAGEUP:
      return scan::PgUp;
    case SDLK_LEFT:
      return scan::Left;
    case SDLK_RIGHT:
      return scan::Right;
    case SDLK_END:
      return scan::End;
    case SDLK_DOWN:
      return scan::Down;
    case SDLK_PAGEDOWN:
      return scan::PgDn;
    case SDLK_INSERT:
      return scan::Ins;
    case SDLK_DELETE:
      return scan::Del;
    default:
      break;
  }
  // With Num Lock on, 0 tells MapKey that a keypad key is no navigation key, and it falls through
  // to the later cases there.
  if (num_lock) return 0;
  switch (sym) {
    case SDLK_KP_7:
      return scan::Home;
    case SDLK_KP_8:
      return scan::Up;
    case SDLK_KP_9:
      return scan::PgUp;
    case SDLK_KP_4:
      return scan::Left;
    case SDLK_KP_6:
      return scan::Right;
    case SDLK_KP_1:
      return scan::End;
    case SDLK_KP_2:
      return scan::Down;
    case SDLK_KP_3:
      return scan::PgDn;
    case SDLK_KP_0:
      return scan::Ins;
    case SDLK_KP_PERIOD:
      return scan::Del;
    default:
      return 0;
  }
}

}  // namespace

// The first match wins, so the tests run from the most specific chord to the plain key. A key that
// matches nothing gives a default KeyAction.
KeyAction MapKey(SDL_Keycode sym, uint16_t mod) {
  const bool ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT, alt = mod & KMOD_ALT;
  if (alt && !ctrl && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER))
    return {KeyAction::ToggleFullScreen, {}};
  // Must come before the Ctrl block, which ignores Shift and would turn this chord into Break.
  if (ctrl && shift && !alt && sym == SDLK_c) return {KeyAction::CopyScreen, {}};
  if (ctrl && !alt) {
    // The break and quit keys act as the terminal's signals do.
    if (sym == SDLK_c) return {KeyAction::Break, {}};
    if (sym == SDLK_BACKSLASH) return {KeyAction::Quit, {}};
    // Ctrl-@ as the PC gave it; a bare 0 would swallow the next key.
    if (sym == SDLK_2 || sym == SDLK_SPACE) return Extended(scan::Nul);
    // Letters map to their place in the alphabet: Ctrl-A gives 1 and Ctrl-Z gives 26. Ctrl-C has
    // already returned above, so 3 is not produced here.
    if (sym >= SDLK_a && sym <= SDLK_z)
      return Bytes(std::string(1, static_cast<char>(sym - SDLK_a + 1)));
    if (sym == SDLK_LEFTBRACKET) return Bytes("\x1b");
    if (sym == SDLK_RIGHTBRACKET) return Bytes("\x1d");
  }
  // SDL numbers F1 to F10 consecutively, so the offset carries over: F3 gives scan::F1 + 2.
  if (sym >= SDLK_F1 && sym <= SDLK_F10)
    return Extended(static_cast<char>(scan::F1 + (sym - SDLK_F1)));
  if (const char s = NavigationScan(sym, mod & KMOD_NUM)) return Extended(s);
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Bytes("\r");
    case SDLK_BACKSPACE:
      return Bytes("\b");
    case SDLK_TAB:
      return Bytes("\t");
    case SDLK_ESCAPE:
      return Bytes("\x1b");
    default:
      return {};
  }
}

}  // namespace titscr
