/*
 * Capitalises ASCII a to z whatever the locale; other bytes pass unchanged.
 */
#include "dos.h"

namespace titscr {

char UpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace titscr
