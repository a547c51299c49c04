// Text files read and written byte for byte: lines end in CR LF, a byte 26 ends the readable data,
// and a file that is replaced goes through a temporary file and a rename so the old one survives
// any failure; one that a rename would split from its other names or hand to another owner is
// rewritten in place, its old bytes kept aside until the new ones are on disk.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>

#include "halt.h"
#include "dos.h"
#include "signals.h"

namespace titscr {

namespace {

constexpr int kCtrlZ = 26;
// Bytes gathered before they go to the file in one write.
constexpr std::size_t kGather = 64 * 1024;
// Bytes read between two looks at the halt flag.
constexpr unsigned kLookEvery = 4096;

// Opens `path` without waiting on a FIFO that nobody holds open at the other end, then makes the
// descriptor blocking again for ordinary use.
int OpenNoWait(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// The same, as a stream to read.
std::FILE* OpenToRead(const std::string& path) {
  const int fd = OpenNoWait(path, O_RDONLY);
  if (fd < 0) return nullptr;
  std::FILE* fp = fdopen(fd, "rb");
  if (!fp) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return fp;
}

// Whether a break or termination request is waiting: it ends the program here, or, when the
// program is being ended already, the operation gives up instead of waiting on.
bool Halting() {
  const int code = PendingHalt();
  if (code == 0) return false;
  if (std::uncaught_exceptions() == 0) throw Halted{code, {}, true};
  return true;
}

// While alive, a write to a pipe whose reader has gone or past the file-size limit fails (EPIPE,
// EFBIG) instead of raising the signal whose default ends the program; a signal raised meanwhile
// is taken back, one that was waiting already stays.
class QuietWrites {
 public:
  QuietWrites() {
    sigemptyset(&quiet_);
    for (int sig : kQuiet) sigaddset(&quiet_, sig);
    pthread_sigmask(SIG_BLOCK, &quiet_, &old_);
    sigpending(&before_);
  }
  ~QuietWrites() {
    sigset_t now;
    sigpending(&now);
    for (int sig : kQuiet) {
      if (!sigismember(&now, sig) || sigismember(&before_, sig)) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, sig);
      const timespec none{0, 0};
      sigtimedwait(&one, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  QuietWrites(const QuietWrites&) = delete;
  QuietWrites& operator=(const QuietWrites&) = delete;

 private:
  static constexpr int kQuiet[] = {SIGPIPE, SIGXFSZ};
  sigset_t quiet_, old_, before_;
};

// While alive, `fd` does not block and the signals that end the program are held except inside
// `Wait`, so that one arriving after the last look at them still ends a wait for a stalled reader.
class WaitOnlyWhereEndingCanCome {
 public:
  explicit WaitOnlyWhereEndingCanCome(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
    if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
    sigset_t ending;
    sigemptyset(&ending);
    AddEndingSignals(ending);
    pthread_sigmask(SIG_BLOCK, &ending, &outside_);
  }
  ~WaitOnlyWhereEndingCanCome() {
    pthread_sigmask(SIG_SETMASK, &outside_, nullptr);
    if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
  }
  WaitOnlyWhereEndingCanCome(const WaitOnlyWhereEndingCanCome&) = delete;
  WaitOnlyWhereEndingCanCome& operator=(const WaitOnlyWhereEndingCanCome&) = delete;

  // Waits until the file takes bytes again; a signal let in ends the wait early.
  void Wait() const {
    if (fd_ >= FD_SETSIZE) {
      // Too high a number to wait on: look again soon.
      const timespec soon{0, 10'000'000};
      pselect(0, nullptr, nullptr, nullptr, &soon, &outside_);
      return;
    }
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(fd_, &writable);
    pselect(fd_ + 1, nullptr, &writable, nullptr, nullptr, &outside_);
  }

 private:
  int fd_;
  int flags_;
  sigset_t outside_;
};

// Writes all of `data` to `fd`; 0, or the reason it failed.
int WriteAll(int fd, std::string_view data) {
  QuietWrites quiet;
  WaitOnlyWhereEndingCanCome waiting(fd);
  while (!data.empty()) {
    if (Halting()) return EINTR;
    const ssize_t n = write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0) {
      return EIO;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waiting.Wait();
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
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

// Creates a hidden file beside `target` that no listing shows, named short enough for the longest
// file name, open for reading and writing; the descriptor, or -1 with errno set. `name` gets its
// path.
int CreateBeside(const std::string& target, mode_t mode, std::string& name) {
  const auto [dir, base] = SplitPath(target);
  const std::string stem = dir + "." + base.substr(0, 200) + ".";
  int fd = -1;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    name = stem + TempSuffix(attempt);
    fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

// Copies every byte of `from` over the start of `to`, then cuts `to` to that length and syncs it.
// 0, or the reason it failed.
int CopyOver(int from, int to) {
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(from, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = pwrite(to, buf + done, static_cast<std::size_t>(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
    }
    at += n;
  }
  if (ftruncate(to, at) != 0 || fsync(to) != 0) return errno;
  return 0;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Whether the file `target` must be rewritten in place to stay what it is: it has other hard links
// (a rename would leave them the old contents), or the finished temporary file `fd` could not be
// given its owner or group.
bool KeepsItselfOnlyInPlace(int fd, const std::string& target) {
  struct stat now {};
  struct stat mine {};
  if (stat(target.c_str(), &now) != 0 || fstat(fd, &mine) != 0 || !S_ISREG(now.st_mode))
    return false;
  return now.st_nlink > 1 || now.st_uid != mine.st_uid || now.st_gid != mine.st_gid;
}

// Puts the bytes of the finished file `temp` into `target` itself. The old bytes are copied into a
// hidden file beside it first and put back should the rewrite fail; that copy is removed once the
// new bytes are on disk, or stays (holding the old contents) when even putting them back failed.
// 0, or the reason it failed.
int RewriteInPlace(const std::string& temp, const std::string& target) {
  QuietWrites quiet;
  Fd from{open(temp.c_str(), O_RDONLY | O_CLOEXEC)};
  if (from.fd < 0) return errno;
  Fd to{open(target.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)};
  if (to.fd < 0) return errno;
  // Another instance rewriting the same file waits its turn, so the two never mix.
  while (flock(to.fd, LOCK_EX) != 0)
    if (errno != EINTR) return errno;
  std::string kept;
  Fd old{CreateBeside(target, 0600, kept)};
  if (old.fd < 0) return errno;
  if (const int err = CopyOver(to.fd, old.fd)) {
    unlink(kept.c_str());
    return err;
  }
  const int err = CopyOver(from.fd, to.fd);
  if (err == 0 || CopyOver(old.fd, to.fd) == 0) unlink(kept.c_str());
  return err;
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
  if (fp_) std::fclose(fp_);
  if (out_ >= 0) {
    close(out_);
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
  keep_links_ = false;
  ctrlz_ = false;
  gathered_.clear();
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
  fp_ = OpenToRead(path);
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

bool TextFile::Rewrite(Link link) {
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
  if (exists && S_ISLNK(st.st_mode) && link == Link::Replace) {
    exists = false;  // the link goes, and nothing of what it points to is taken over
  } else if (exists && S_ISLNK(st.st_mode)) {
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
    out_ = OpenNoWait(target, O_WRONLY | O_TRUNC);
    if (out_ < 0) Fail(errno);
    target_ = target;
    return out_ >= 0;
  }
  // The rename would get round a write-protected file, so such a file is refused as an
  // overwrite in place would be. Its own bits decide, for root too, whom the system lets write
  // anything.
  if (exists && !(st.st_mode & 0222)) {
    Fail(EACCES);
    return false;
  }
  if (exists && access(target.c_str(), W_OK) != 0) {
    Fail(errno);
    return false;
  }
  if (SplitPath(target).name.empty()) {
    Fail(EISDIR);
    return false;
  }
  std::string temp;
  const int fd = CreateBeside(target, exists ? 0600 : 0666, temp);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  if (exists) {
    // Only root may give a file away, and others only a group they are in: where the system says
    // no, Close rewrites the file in place instead. The mode goes last, as a change of owner
    // clears the set-id bits.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Looked at again by Close.
    }
    fchmod(fd, st.st_mode & 07777);
  }
  keep_links_ = link == Link::Follow;
  out_ = fd;
  temp_ = temp;
  target_ = target;
  return true;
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
  out_ = fd;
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
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
    return Ok();
  }
  if (out_ < 0) return Ok();
  WriteOut();
  if ((!temp_.empty() || created_) && Ok() && fsync(out_) != 0) Fail(errno);
  const bool in_place =
      !temp_.empty() && Ok() && keep_links_ && KeepsItselfOnlyInPlace(out_, target_);
  if (close(out_) != 0) Fail(errno);
  out_ = -1;
  if (created_ && !Ok()) unlink(target_.c_str());
  created_ = false;
  keep_links_ = false;
  if (!temp_.empty()) {
    if (Ok() && in_place) {
      if (const int err = RewriteInPlace(temp_, target_)) Fail(err);
    } else if (Ok() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
      Fail(errno);
    }
    if (Ok() && !in_place) {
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
  // A signal never interrupts the read of a regular file, so a long one looks at the halt flag
  // every few kilobytes: a break ends the reading of a huge file at once.
  static unsigned read_since_look = 0;
  if (++read_since_look == kLookEvery) {
    read_since_look = 0;
    if (Halting()) {
      Fail(EINTR);
      return EOF;
    }
  }
  for (;;) {
    const int c = std::getc(fp_);
    if (c != EOF || !std::ferror(fp_)) return c;
    // A read that a break interrupted (a FIFO whose writer is silent) ends the program.
    const int err = errno;
    if (err != EINTR || Halting()) {
      Fail(err);
      return EOF;
    }
    std::clearerr(fp_);
  }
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
  if (out_ < 0 || !writing_) {
    Fail(EBADF);
    return;
  }
  if (!Ok()) return;
  gathered_.append(s);
  if (gathered_.size() >= kGather) WriteOut();
}

void TextFile::WriteOut() {
  if (!Ok() || gathered_.empty()) return;
  const int err = WriteAll(out_, gathered_);
  gathered_.clear();
  if (err) Fail(err);
}

void TextFile::WriteLn(std::string_view s) {
  Write(s);
  Write("\r\n");
}

bool TextFile::Flush() {
  if (out_ >= 0) WriteOut();
  return Ok();
}

}  // namespace titscr
