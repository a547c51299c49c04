// A fixture that runs each test in a fresh temporary folder, and small helpers to make files in it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace scratch {

// Runs the test inside a new folder made with mkdtemp; the old current folder comes back after.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    old_ = old;
    std::string tmpl = (std::filesystem::temp_directory_path() / "titscr-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_.c_str()), 0);
    std::error_code ec;
    // Give back write permission first, in case a test took it away.
    for (auto& e : std::filesystem::recursive_directory_iterator(dir_, ec))
      if (e.is_directory(ec)) chmod(e.path().c_str(), 0700);
    chmod(dir_.c_str(), 0700);
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;

 private:
  std::string old_;
};

// While alive, the process has the permissions of an ordinary user, so that write protection
// applies even when the tests run as root; the scratch folder is opened up for that user. The
// saved ids stay root's, so the destructor can take them back.
class Unprivileged {
 public:
  explicit Unprivileged(const std::string& dir) : root_(getuid() == 0) {
    if (!root_) return;
    chmod(dir.c_str(), 0777);
    EXPECT_EQ(setresgid(kNobody, kNobody, 0), 0);
    EXPECT_EQ(setresuid(kNobody, kNobody, 0), 0);
  }
  ~Unprivileged() {
    if (!root_) return;
    EXPECT_EQ(setresuid(0, 0, 0), 0);
    EXPECT_EQ(setresgid(0, 0, 0), 0);
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  bool root_;
};

// Writes `bytes` into a file, replacing it.
inline void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The whole content of a file ("" when it cannot be read).
inline std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::string& dir = ".") {
  std::vector<std::string> v;
  for (auto& e : std::filesystem::directory_iterator(dir)) v.push_back(e.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

// Sets a file's time of last change to a local date and time.
inline void SetLocalTime(const std::string& path, int y, int mo, int d, int h, int mi) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_isdst = -1;
  const timespec t{std::mktime(&tm), 0};
  const timespec times[2] = {t, t};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace scratch
