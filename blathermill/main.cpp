// The sentence generator on the real terminal, or its command line when given arguments.
#include <string_view>
#include <vector>

#include "command_line.h"
#include "menu.h"
#include "titscr.h"

int main(int argc, char** argv) {
  if (argc > 1)
    return blathermill::CommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  return titscr::Run(blathermill::Main);
}
