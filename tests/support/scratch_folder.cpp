/*
 * Gives tests folders of their own on the disk, whole-file helpers, and temporary changes to the
 * process. Each guard class changes something in its constructor and undoes it in its destructor,
 * so the guards must be destroyed in the reverse order of their making, as scopes do. The current
 * folder, the user and group ids and the file size limit belong to the whole process, not to one
 * object.
 */
#include "support/scratch_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace support {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "titscr-test-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so `pattern` is the folder's path only
  // after this call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  dir_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // The loop body runs before the iterator steps into a folder, so a folder locked by a test is
  // opened up in time to be read.
  for (auto& e : std::filesystem::recursive_directory_iterator(dir_, ec))
    if (e.is_directory(ec)) chmod(e.path().c_str(), 0700);
  chmod(dir_.c_str(), 0700);
  std::filesystem::remove_all(dir_, ec);
}

std::filesystem::path ScratchFolder::Write(const std::string& name, std::string_view bytes) const {
  const auto path = dir_ / name;
  std::filesystem::create_directories(path.parent_path());
  WriteBytes(path.string(), bytes);
  return path;
}

// The base class has already made the folder here, and removes it only after the destructor below
// has gone back to `old_`.
CurrentScratchFolder::CurrentScratchFolder() : old_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir());
}

CurrentScratchFolder::~CurrentScratchFolder() {
  std::error_code ec;
  std::filesystem::current_path(old_, ec);
  EXPECT_FALSE(ec) << "cannot return to " << old_;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void SetLocalTime(const std::string& path, int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  tm.tm_isdst = -1;
  const timespec t{std::mktime(&tm), 0};
  const timespec times[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

Unprivileged::Unprivileged(const std::filesystem::path& folder) : root_(getuid() == 0) {
  if (!root_) return;
  chmod(folder.c_str(), 0777);
  // The group changes first: once the user id is given up, the process may no longer choose its
  // group ids freely.
  EXPECT_EQ(setresgid(kNobody, kNobody, 0), 0);
  EXPECT_EQ(setresuid(kNobody, kNobody, 0), 0);
}

Unprivileged::~Unprivileged() {
  if (!root_) return;
  EXPECT_EQ(setresuid(0, 0, 0), 0);
  EXPECT_EQ(setresgid(0, 0, 0), 0);
}

SizeLimit::SizeLimit(rlim_t bytes) {
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old_), 0);
  rlimit lower = old_;
  // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft limit
  // again without being root.
  lower.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
}

SizeLimit::~SizeLimit() {
  setrlimit(RLIMIT_FSIZE, &old_);
}

}  // namespace support
