// The sentence generator on the real terminal.
#include "menu.h"
#include "titscr.h"

int main() {
  return titscr::Run(blathermill::Main);
}
