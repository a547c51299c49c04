// What blathermill does when it is started with arguments: --help, --version, the program started
// with a data file or in a window, and the sentences printed without the screen.
#pragma once

#include <string_view>
#include <vector>

namespace blathermill {

// Acts on the arguments after the program's name and gives the exit code.
int CommandLine(const std::vector<std::string_view>& args);

}  // namespace blathermill
