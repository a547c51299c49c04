// The backup of data files to the folder that stands for a drive letter. The toolkit copies each
// file itself: the typed name never reaches a shell or a command line.
#include "backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console.h"
#include "dos.h"
#include "files.h"
#include "prompts.h"

namespace titscr {

namespace {

// Whether `path` names a folder.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Copies the file `z` into `folder` under its own name, through a temporary file and a rename,
// and gives the one-line report of a copy command.
std::string CopyInto(const std::string& z, std::string folder) {
  const auto failed = [&z](const std::string& reason) { return z + ": " + reason; };
  const std::string src = FSearch(FExpand(z));
  if (src.empty()) return failed(std::strerror(ENOENT));
  Fd in{open(src.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat from {};
  if (in.fd < 0 || fstat(in.fd, &from) != 0) return failed(std::strerror(errno));

  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string dest = folder + "/" + SplitPath(src).name;
  // A link of that name in the folder is replaced by the copy, never followed out of it.
  struct stat to {};
  if (lstat(ResolveName(dest).c_str(), &to) == 0 && to.st_dev == from.st_dev &&
      to.st_ino == from.st_ino)
    return failed("File cannot be copied onto itself");

  TextFile out;
  out.Assign(dest);
  if (!out.Rewrite(TextFile::Link::Replace)) return failed(out.Reason());
  // In pieces, each written at once: a break ends the program between two of them, and the
  // unfinished copy is dropped with the file.
  char buf[65536];
  for (;;) {
    const ssize_t n = read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A file given up here is dropped unclosed: no partial copy, and an older one stays.
    if (n < 0) return failed(std::strerror(errno));
    if (n == 0) break;
    out.Write(std::string_view(buf, static_cast<std::size_t>(n)));
    if (!out.Flush()) return failed(out.Reason());
  }
  if (!out.Close()) return failed(out.Reason());
  return "        1 file(s) copied.";
}

}  // namespace

void BackupFiles(std::string_view fe) {
  for (;;) {
    Dir(fe);
    Write("What file, without extension, do you want to backup?  (\"0\" to stop) ");
    std::string z = ReadLine();
    if (z == "0") return;
    if (!NameFits(z, fe, false)) continue;
    z += fe;
    if (!Exist(z)) {
      WriteLn("File Not Found!  Try a Different Filename!");
      continue;
    }
    AnsQues("Which drive is the backup disk is?  (A-Z) (\"0\" to cancel) ", "Type a letter or 0!",
            Chars("0ABCDEFGHIJKLMNOPQRSTUVWXYZ"), ch);
    if (ch == '0') return;
    WriteLn("Backing in progress!");
    const std::string folder = GetEnv(std::string("TITSCR_DRIVE_") + ch);
    if (!IsFolder(folder)) {
      WriteLn("Error:  Backup not successful!");
      Delay(1500);
      return;
    }
    WriteLn(CopyInto(z, folder));
  }
}

}  // namespace titscr
