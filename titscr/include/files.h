// File-name dialogs and the paged directory listing. All work on typed lines under the cursor.
//
// Failure: a name that cannot be used is said on the screen and asked for again; the caller only
// sees the name chosen, or "0" when the user cancelled.
#pragma once

#include <string>
#include <string_view>

namespace titscr {

// Whether a regular file of that name exists (a longer name is cut to 79 characters).
bool Exist(std::string_view s);
// Whether a typed name with the extension `fe` fits the 79 characters of a path and, for a file
// to be written, is not empty; else one line says why, so that the caller asks again and the
// name checked is always the name opened.
bool NameFits(std::string_view typed, std::string_view fe, bool writing);
// Lists the files of the current folder with extension `fe`, pausing every 23 entries, with the
// totals and the free space.
void Dir(std::string_view fe);
// Asks for an existing file; returns the typed name with `fe` appended, or "0" when cancelled.
void FileLoad(std::string& f, std::string_view fe);
// Asks for a file to write, confirming the replacement of an existing one.
void FileSave(std::string& f, std::string_view fe, std::string_view prompt);

}  // namespace titscr
