// What gobrikboard does when it is started with arguments: a new game with the computers' strength
// and pace, a journal resumed or replayed, the best scores, --window, --help and --version.
#pragma once

#include <string_view>
#include <vector>

namespace gobrik {

// Acts on the arguments after the program's name and gives the exit code.
int CommandLine(const std::vector<std::string_view>& args);

}  // namespace gobrik
