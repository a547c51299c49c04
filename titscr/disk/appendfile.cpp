// The state folder, whole-file reads and files that only grow, on POSIX.
#include "appendfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "dos.h"

namespace titscr {

namespace {

// Makes `path` and the folders above it that are missing, private to the user, below the folder
// `root` (a beginning of `path`), which must be there already.
Outcome MakeFolders(const std::string& root, const std::string& path) {
  struct stat st {};
  if (const bool there = stat(root.c_str(), &st) == 0; !there || !S_ISDIR(st.st_mode))
    return Failure{root + ": " + std::strerror(there ? ENOTDIR : errno)};
  for (std::size_t at = root.size() + 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return Failure{part + ": " + std::strerror(errno)};
  }
  if (const bool there = stat(path.c_str(), &st) == 0; !there || !S_ISDIR(st.st_mode))
    return Failure{path + ": " + std::strerror(there ? ENOTDIR : errno)};
  return Outcome::Ok();
}

// `path` without the "/" it may end in (the root stays "/").
std::string WithoutClosingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The absolute XDG_STATE_HOME, without its closing "/"; empty when unset or relative (to be
// ignored, as the base directory rules say).
std::string StateHome() {
  const std::string state = GetEnv("XDG_STATE_HOME");
  return !state.empty() && state[0] == '/' ? WithoutClosingSlash(state) : std::string();
}

}  // namespace

std::string StateFolderName() {
  const std::string state = StateHome();
  if (!state.empty()) return (state == "/" ? "" : state) + "/titscr";
  const std::string home = WithoutClosingSlash(GetEnv("HOME"));
  if (!home.empty()) return (home == "/" ? "" : home) + "/.local/state/titscr";
  return {};
}

Result<std::string> StateFolder() {
  const std::string folder = StateFolderName();
  if (folder.empty()) return Failure{"neither XDG_STATE_HOME nor HOME is set"};
  // Made below the home folder, or below the folder XDG_STATE_HOME stands in; neither of those
  // is made (a system account's home that is not there stays so, even for root).
  const std::string state = StateHome();
  const std::size_t slash = state.rfind('/');
  const std::string root = state.empty() ? WithoutClosingSlash(GetEnv("HOME"))
                           : slash == 0  ? "/"
                                         : state.substr(0, slash);
  if (Outcome made = MakeFolders(root, folder); !made) return Failure{made.why()};
  return folder;
}

Result<std::string> ReadBytes(const std::string& path, std::size_t limit) {
  // Not blocked by a FIFO that has no writer: it is refused once it is open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure{std::strerror(errno)};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Failure{S_ISDIR(st.st_mode) ? std::strerror(EISDIR)
                                       : NotAFile(path) + ", not a regular file"};
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return Failure{std::strerror(error)};
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > limit) {
      close(fd);
      return Failure{"longer than " + std::to_string(limit) + " bytes"};
    }
  }
  close(fd);
  return bytes;
}

bool InUse(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

namespace {

// Takes the lock `fd` stands for, waiting up to a second while another program holds it.
Outcome Lock(int fd, const std::string& what) {
  constexpr int kTries = 100;  // 10 ms apart
  for (int tries = 1;; ++tries) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Outcome::Ok();
    if (errno != EWOULDBLOCK) return Failure{what + ": " + std::strerror(errno)};
    if (tries == kTries) return Failure{what + ": in use by another program"};
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
}

// Revises `path` under the lock of its folder, which the caller holds.
Outcome Revise(const std::string& path, std::size_t limit,
               const std::function<std::string(const std::string&)>& change) {
  Result<std::string> old = ReadBytes(path, limit);
  // No record yet: it begins empty.
  if (!old && old.why() != std::strerror(ENOENT)) return Failure{path + ": " + old.why()};
  TextFile out;
  out.Assign(path);
  if (out.Rewrite(TextFile::Link::Replace)) {
    out.Write(change(old ? *old : std::string()));
    if (out.Close()) return Outcome::Ok();
  }
  return Failure{path + ": " + out.Reason()};
}

}  // namespace

Outcome ReviseRecord(const std::string& path, std::size_t limit,
                     const std::function<std::string(const std::string&)>& change) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // The folder's lock, not the file's: the rename puts a new file in the file's place.
  const int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return Failure{folder + ": " + std::strerror(errno)};
  Outcome done = Lock(lock, path);
  if (done) done = Revise(path, limit, change);
  close(lock);  // and with it the lock
  return done;
}

Outcome RemoveRecord(const std::string& path) {
  if (unlink(path.c_str()) == 0) return Outcome::Ok();
  return Failure{std::strerror(errno)};
}

AppendFile::~AppendFile() {
  Close();
}

// Takes over `fd`: kept in `fd_` on success, closed on failure. The lock lasts until the
// descriptor is closed.
bool AppendFile::Hold(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) {
      error_ = "in use by another program";
      return false;
    }
    Fail(err);
    return false;
  }
  fd_ = fd;
  return true;
}

bool AppendFile::Create(const std::string& path, std::string_view first) {
  Close();
  name_ = path;
  error_.clear();
  syncs_ = 0;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  if (!Hold(fd)) {
    unlink(path.c_str());
    return false;
  }
  Append(first);
  if (Ok()) return true;
  // Ours since it was made: nobody else can hold it, or have read a beginning of it.
  close(fd_);
  fd_ = -1;
  unlink(path.c_str());
  return false;
}

bool AppendFile::Continue(const std::string& path, uint64_t keep) {
  Close();
  name_ = path;
  error_.clear();
  syncs_ = 0;
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  if (!Hold(fd)) return false;
  struct stat st {};
  // Cut only once the lock is held, so another writer's file stays whole. With `keep` 100, a file
  // of 130 bytes loses its last 30 and one of 80 stays as it is.
  if (fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) > keep &&
      ftruncate(fd_, static_cast<off_t>(keep)) != 0) {
    Fail(errno);
    return false;
  }
  return true;
}

// After the first error nothing more is written, so no later bytes follow a gap.
void AppendFile::Append(std::string_view bytes) {
  if (fd_ < 0 || !Ok()) return;
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail(n < 0 ? errno : EIO);
      return;
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AppendFile::Sync() {
  if (fd_ < 0 || !Ok()) return;
#ifdef __EMSCRIPTEN__
  // A page has no threads; its storage is written through by the page itself, after the
  // program's turn, so this sync costs the program nothing either.
  if (fdatasync(fd_) != 0) {
    Fail(errno);
    return;
  }
  std::lock_guard<std::mutex> done(mutex_);
  ++syncs_;
  return;
#endif
  std::lock_guard<std::mutex> lock(mutex_);
  wanted_ = true;
  if (!syncer_.joinable()) {
    // The thread takes no signals: they stay with the program's own thread, which waits for them.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    syncer_ = std::thread([this] { SyncLoop(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  wake_.notify_one();
}

void AppendFile::SyncLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return wanted_ || stop_; });
    // `wanted_` is looked at before `stop_`, so a sync still pending at Close is done before the
    // thread ends.
    if (!wanted_) return;
    // Cleared before the sync, so a request arriving during it brings another round.
    wanted_ = false;
    busy_ = true;
    // The disk may be slow; without the lock, Append and Ok need not wait for it.
    lock.unlock();
    const int rc = fdatasync(fd_);
    const int err = errno;
    lock.lock();
    busy_ = false;
    if (rc == 0)
      ++syncs_;
    else if (error_.empty())
      error_ = std::strerror(err);
    wake_.notify_all();
  }
}

// Also reports errors from earlier writes and syncs, since `error_` stays until the next Create or
// Continue.
bool AppendFile::Close() {
  if (syncer_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    // Joined before the descriptor is closed, as the thread may still be syncing it.
    syncer_.join();
  }
  stop_ = false;
  wanted_ = false;
  if (fd_ >= 0) {
    if (close(fd_) != 0 && errno != EINTR) Fail(errno);
    fd_ = -1;
  }
  return Ok();
}

// The first error is kept, being the cause of those after it.
void AppendFile::Fail(int err) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (error_.empty()) error_ = std::strerror(err);
}

bool AppendFile::Ok() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_.empty();
}

std::string AppendFile::Reason() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

int AppendFile::Syncs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return syncs_;
}

}  // namespace titscr
