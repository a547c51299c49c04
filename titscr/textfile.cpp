// Text files read and written byte for byte: lines end in CR LF, a byte 26 ends the readable data,
// and a file that is replaced goes through a temporary file and a rename so the old one survives
// any failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "dos.h"

namespace titscr {

namespace {

constexpr int kCtrlZ = 26;

// Opens `path` without waiting on a FIFO that nobody holds open at the other end, then makes the
// descriptor blocking again for ordinary use.
std::FILE* OpenNoWait(const std::string& path, int flags, const char* mode) {
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  std::FILE* fp = fdopen(fd, mode);
  if (!fp) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return fp;
}

// A name for a temporary file that no other writer is likely to pick at the same moment.
std::string TempSuffix(unsigned attempt) {
  static unsigned counter = 0;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  unsigned long v = static_cast<unsigned long>(ts.tv_nsec) ^
                    (static_cast<unsigned long>(getpid()) << 20) ^ (++counter * 2654435761u) ^
                    attempt;
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 8; ++i) {
    s.push_back(digits[v % 36]);
    v /= 36;
  }
  return s;
}

// Syncs the folder that holds `path`, so that a rename into it lasts a power cut.
void SyncFolder(const std::string& path) {
  const std::string folder = SplitPath(path).folder;
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

TextFile::~TextFile() {
  // A written file that was never closed is dropped: the old file stays as it was.
  if (fp_) {
    std::fclose(fp_);
    if (created_) unlink(target_.c_str());
  }
  if (!temp_.empty()) unlink(temp_.c_str());
}

void TextFile::Fail(int err) {
  if (error_.empty()) error_ = std::strerror(err);
}

void TextFile::Begin(bool writing) {
  if (IsOpen()) Close();
  error_.clear();
  writing_ = writing;
  created_ = false;
  ctrlz_ = false;
}

void TextFile::Assign(std::string_view name) {
  if (IsOpen()) Close();
  name_ = name;
}

bool TextFile::Reset() {
  Begin(false);
  const std::string path = ResolveName(name_);
  if (path.empty()) {
    Fail(ENOENT);
    return false;
  }
  fp_ = OpenNoWait(path, O_RDONLY, "rb");
  if (!fp_) {
    Fail(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fileno(fp_), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(fp_);
    fp_ = nullptr;
    Fail(EISDIR);
    return false;
  }
  target_ = path;
  return true;
}

bool TextFile::Rewrite() {
  Begin(true);
  const std::string path = ResolveName(name_);
  if (path.empty()) {
    Fail(ENOENT);
    return false;
  }
  std::string target = path;
  struct stat st {};
  bool exists = lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    Fail(errno);
    return false;
  }
  if (exists && S_ISLNK(st.st_mode)) {
    // Replace the file the link points to and keep the link.
    char* real = realpath(path.c_str(), nullptr);
    if (!real || stat(real, &st) != 0) {
      Fail(errno);
      std::free(real);
      return false;
    }
    target = real;
    std::free(real);
  }
  if (exists && S_ISDIR(st.st_mode)) {
    Fail(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a FIFO is written in place: nothing may be created next to it or renamed over
    // it.
    fp_ = OpenNoWait(target, O_WRONLY | O_TRUNC, "wb");
    if (!fp_) Fail(errno);
    target_ = target;
    return fp_ != nullptr;
  }
  // The rename would get round a write-protected file, so such a file is refused as an
  // overwrite in place would be.
  if (exists && access(target.c_str(), W_OK) != 0) {
    Fail(errno);
    return false;
  }
  const auto [dir, base] = SplitPath(target);
  if (base.empty()) {
    Fail(EISDIR);
    return false;
  }
  // Hidden, so that no listing shows it, and short enough for the longest file name.
  const std::string stem = dir + "." + base.substr(0, 200) + ".";
  int fd = -1;
  std::string temp;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + TempSuffix(attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  if (exists) fchmod(fd, st.st_mode & 07777);
  if (!StreamOver(fd, temp)) return false;
  temp_ = temp;
  target_ = target;
  return true;
}

bool TextFile::StreamOver(int fd, const std::string& path) {
  fp_ = fdopen(fd, "wb");
  if (fp_) return true;
  Fail(errno);
  close(fd);
  unlink(path.c_str());
  return false;
}

bool TextFile::RewriteNew() {
  Begin(true);
  temp_.clear();
  // A name that differs only in case would be found in place of this one when typed.
  if (!FSearch(name_).empty()) {
    Fail(EEXIST);
    return false;
  }
  const int fd = open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  if (!StreamOver(fd, name_)) return false;
  target_ = name_;
  created_ = true;
  return true;
}

bool TextFile::Close() {
  if (in_memory_) {
    in_memory_ = false;
    mem_.clear();
    return Ok();
  }
  if (!fp_) return Ok();
  if (writing_) {
    if (std::fflush(fp_) != 0) Fail(errno);
    if ((!temp_.empty() || created_) && Ok() && fsync(fileno(fp_)) != 0) Fail(errno);
  }
  if (std::fclose(fp_) != 0 && writing_) Fail(errno);
  fp_ = nullptr;
  if (created_ && !Ok()) unlink(target_.c_str());
  created_ = false;
  if (!temp_.empty()) {
    if (Ok() && std::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
    if (Ok()) {
      SyncFolder(target_);
    } else {
      unlink(temp_.c_str());
    }
    temp_.clear();
  }
  return Ok();
}

void TextFile::ResetFrom(std::string_view bytes) {
  Begin(false);
  mem_.assign(bytes);
  pos_ = 0;
  in_memory_ = true;
}

int TextFile::Get() {
  if (in_memory_) return pos_ < mem_.size() ? static_cast<unsigned char>(mem_[pos_++]) : EOF;
  const int c = std::getc(fp_);
  if (c == EOF && std::ferror(fp_)) Fail(errno);
  return c;
}

void TextFile::Unget(int c) {
  if (c == EOF) return;
  if (in_memory_) {
    --pos_;
  } else {
    std::ungetc(c, fp_);
  }
}

bool TextFile::Eof() {
  if (!Reading()) return true;
  const int c = Get();
  if (c == EOF) return true;
  Unget(c);
  return c == kCtrlZ;
}

// A byte 26 ends the readable data for every kind of read: from it on, bytes read as 26, lines
// as empty and numbers as 0, as at the end of the file.
int TextFile::ReadByte() {
  if (!Reading()) return kCtrlZ;
  const int c = Get();
  if (c == EOF) return kCtrlZ;
  if (c == kCtrlZ) ctrlz_ = true;
  return c;
}

std::string TextFile::ReadLn(std::size_t capacity) {
  std::string s;
  if (!Reading()) return s;
  for (;;) {
    const int c = Get();
    if (c == EOF) break;
    if (c == kCtrlZ) {
      ctrlz_ = true;
      break;
    }
    if (c == '\r') {
      const int next = Get();
      if (next != '\n') Unget(next);
      break;
    }
    if (s.size() < capacity) s.push_back(static_cast<char>(c));
  }
  return s;
}

void TextFile::SkipLine() {
  ReadLn(0);
}

bool TextFile::ReadInt(long& n) {
  if (!Reading()) {
    n = 0;
    return true;
  }
  int c = Get();
  while (c != EOF && c <= ' ' && c != kCtrlZ) c = Get();
  if (c == EOF || c == kCtrlZ) {
    if (c == kCtrlZ) ctrlz_ = true;
    n = 0;
    return true;
  }
  std::string run;
  while (c != EOF && c > ' ') {
    run.push_back(static_cast<char>(c));
    c = Get();
  }
  // The byte that ended the number belongs to what follows (a blank, a line end).
  Unget(c);
  std::size_t p = 0;
  bool neg = false;
  if (run[0] == '+' || run[0] == '-') {
    neg = run[0] == '-';
    p = 1;
  }
  if (p == run.size()) return false;
  long v = 0;
  for (; p < run.size(); ++p) {
    if (run[p] < '0' || run[p] > '9') return false;
    const int d = run[p] - '0';
    if (v > (std::numeric_limits<long>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  n = neg ? -v : v;
  return true;
}

void TextFile::Write(std::string_view s) {
  if (!fp_ || !writing_) {
    Fail(EBADF);
    return;
  }
  if (!Ok() || s.empty()) return;
  if (std::fwrite(s.data(), 1, s.size(), fp_) != s.size()) Fail(errno);
}

void TextFile::WriteLn(std::string_view s) {
  Write(s);
  Write("\r\n");
}

bool TextFile::Flush() {
  if (!fp_ || !writing_) return Ok();
  if (Ok() && std::fflush(fp_) != 0) Fail(errno);
  return Ok();
}

}  // namespace titscr
