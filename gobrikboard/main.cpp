// Starts the board game on the terminal, or answers its command line when given arguments.
#include <string_view>
#include <vector>

#include "command_line.h"
#include "game.h"
#include "titscr.h"

int main(int argc, char** argv) {
  if (argc > 1) return gobrik::CommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  return titscr::Run(gobrik::Game);
}
