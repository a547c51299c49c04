// The trace file: opened closed on exec, a line an event, flushed as written so that a crash or
// a kill keeps what came before it.
#include "trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace titscr {
namespace {

// Microseconds on the monotonic clock.
uint64_t MicrosNow() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void Trace::Open(const char* path) {
  Close();
  if (!path || !*path) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return;
  file_ = fdopen(fd, "w");
  if (!file_) {
    close(fd);
    return;
  }
  start_us_ = MicrosNow();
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
  if (std::fflush(file_) != 0) Close();
}

std::string Trace::Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\\') {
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
