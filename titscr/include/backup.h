// Copies data files, one at a time, to the folder that stands for a drive letter.
//
// Failure: a copy that fails is reported on the screen in one line with the system's reason and
// leaves no partial file; the dialog goes on.
#pragma once

#include <string_view>

namespace titscr {

// Offers the files with extension `fe` and copies each one chosen, until "0".
void BackupFiles(std::string_view fe);

}  // namespace titscr
