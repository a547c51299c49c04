// The file-name dialogs and the paged directory listing, on typed lines under the cursor.
#include "files.h"

#include <cstdint>
#include <string>

#include "console.h"
#include "dos.h"
#include "prompts.h"
#include "visible.h"

namespace titscr {

namespace {
constexpr std::size_t kPathMax = 79;
}  // namespace

bool Exist(std::string_view s) {
  return !FSearch(FExpand(s.substr(0, kPathMax))).empty();
}

bool NameFits(std::string_view typed, std::string_view fe, bool writing) {
  if (typed.size() + fe.size() > kPathMax) {
    WriteLn("That name is too long!  Use at most " + std::to_string(kPathMax - fe.size()) +
            " characters please!");
    return false;
  }
  // "sub/", "sub/." and "sub/.." name folders, not files in them: the extension after them would
  // make a hidden file that no listing shows.
  const std::string_view last = typed.substr(typed.rfind('/') + 1);
  if (writing && (last.empty() || last == "." || last == "..")) {
    WriteLn("A name is needed!  Type one please!");
    return false;
  }
  return true;
}

void Dir(std::string_view fe) {
  constexpr int64_t fs = 23;  // entries between pauses
  int64_t tb = 0;
  bool escape = false;
  const PathStr p = FExpand(std::string("*").append(fe));

  // Waits for a key between pages; Escape stops the printing.
  const auto WaitforKey = [&escape] {
    Write("Press any key or Escape to leave");
    ch = ReadKey();
    escape = static_cast<unsigned char>(ch) == 27;
    ClearKeys(ch);
    WriteLn();
  };

  WriteLn("Directory of " + Visible(p, EchoedOn::Screen));
  SearchRec f;
  DateTime dt;
  FindFirst(p, ReadOnly | Archive, f);
  int64_t i = 0;
  while (DosError == 0) {
    ++i;
    tb += f.Size;
    if (!escape) {
      UnpackTime(f.Time, dt);
      Write(Visible(f.Name, EchoedOn::Screen), 15);
      Write(static_cast<long long>(f.Size), 15);
      Write("     ");
      Write(dt.Month, 2);
      Write("-");
      Write(dt.Day, 2);
      Write("-");
      Write(dt.Year, 4);
      Write("  ");
      Write(dt.Hour, 2);
      Write(":");
      Write(dt.Min, 2);
      WriteLn();
    }
    FindNext(f);
    if (DosError == 0 && i % fs == 0 && !escape) WaitforKey();
  }
  Write(static_cast<long long>(i));
  Write(" File(s) using ");
  Write(static_cast<long long>(tb));
  WriteLn(" bytes");
  Write(static_cast<long long>(DiskFree(0)));
  Write(" bytes remaining out of ");
  Write(static_cast<long long>(DiskSize(0)));
  WriteLn();
}

void FileLoad(std::string& f, std::string_view fe) {
  for (;;) {
    Write("Enter the filename without extension:  (\"?\" for list or \"0\" to cancel) ");
    f = ReadLine();
    if (f == "?") {
      // Asked again after the listing, even should a file be named "?": the name returned always
      // carries the extension.
      Dir(fe);
      continue;
    }
    if (f == "0") return;
    if (!NameFits(f, fe, false)) continue;
    f += fe;
    if (Exist(f)) return;
    WriteLn("File Not Found!  Try Again!");
  }
}

void FileSave(std::string& f, std::string_view fe, std::string_view prompt) {
  for (;;) {
    Write(prompt);
    f = ReadLine();
    if (!NameFits(f, fe, true)) continue;
    f += fe;
    const bool exists = Exist(f);
    if (exists)
      AnsQues("File exists!  Replace? (Y/N) ", "Answer a Y or N please!", Chars("NY"), ch);
    const bool bad = f == "?";
    if (bad)
      WriteLn("That wouldn't be a good filename in this case!  Use a different name please!");
    if ((!exists || ch == 'Y') && !bad) return;
  }
}

}  // namespace titscr
