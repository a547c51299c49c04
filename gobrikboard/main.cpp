// Starts the board game on the terminal.
#include "game.h"
#include "titscr.h"

int main() {
  return titscr::Run(gobrik::Game);
}
