// The trace file: made anew, closed on exec, a line an event, flushed as written so that a crash or
// a kill keeps what came before it.
#include "trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "clock.h"

namespace titscr {
namespace {

// Whether the regular file at `path`, found as `st`, is a trace: its first line the start's.
// Opened without following a link and without waiting, and only when it is still that file.
bool IsTrace(const char* path, const struct stat& st) {
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat now {};
  char head[32] = {};
  const bool same = fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
  const ssize_t n = same ? read(fd, head, sizeof head - 1) : -1;
  close(fd);
  if (n <= 0) return false;
  // "<ms>.<µs> start ", as Write puts the first event.
  const std::string_view text(head, static_cast<std::size_t>(n));
  const std::size_t dot = text.find_first_not_of("0123456789");
  if (dot == 0 || dot == std::string_view::npos || text.size() < dot + 11) return false;
  return text[dot] == '.' && text.substr(dot + 4).starts_with(" start ");
}

}  // namespace

void Trace::Open(const char* path) {
  Close();
  failure_.clear();
  if (!path || !*path) return;
  struct stat st {};
  if (lstat(path, &st) == 0) {
    if (S_ISLNK(st.st_mode)) return Fail(path, "it is a symbolic link, which is not followed");
    if (!S_ISREG(st.st_mode)) return Fail(path, "it is not a regular file");
    if (st.st_uid != geteuid()) return Fail(path, "it is another user's file");
    if (st.st_size > 0 && !IsTrace(path, st)) return Fail(path, "it is no trace, so it is kept");
    if (unlink(path) != 0) return Fail(path, std::strerror(errno));
  } else if (errno != ENOENT) {
    return Fail(path, std::strerror(errno));
  }
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return Fail(path, std::strerror(errno));
  file_ = fdopen(fd, "w");
  if (!file_) {
    Fail(path, std::strerror(errno));
    close(fd);
    return;
  }
  path_ = path;
  start_us_ = MicrosNow();
}

void Trace::Fail(std::string_view path, std::string_view why) {
  failure_ = "TITSCR_TRACE: no trace written to \"" + Escaped(path) + "\": " + std::string(why);
}

void Trace::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Trace::Write(std::string_view name, std::string_view detail) {
  const uint64_t now_us = MicrosNow();
  const uint64_t us = now_us > start_us_ ? now_us - start_us_ : 0;
  std::fprintf(file_, "%llu.%03llu %.*s%s%.*s\n", static_cast<unsigned long long>(us / 1000),
               static_cast<unsigned long long>(us % 1000), static_cast<int>(name.size()),
               name.data(), detail.empty() ? "" : " ", static_cast<int>(detail.size()),
               detail.data());
  if (std::fflush(file_) != 0) {
    Fail(path_, std::strerror(errno));
    Close();
  }
}

std::string Trace::Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    // Where char is signed, a byte such as 0x9b would be negative and index outside kHex.
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\\') {
      // Doubled, so that a literal backslash before an e differs from an escape byte.
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7f) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace titscr
