// The recovery file when neither the data file's folder nor the current folder takes it: the
// user's home folder does, and the line says so.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "recovery.h"
#include "support/scratch_folder.h"
#include "titscr.h"

using namespace blathermill;

namespace {

class RecoveryAtHome : public support::InsideScratchFolder<> {};

TEST_F(RecoveryAtHome, WhenNoOtherFolderTakesItTheHomeFolderDoes) {
  std::filesystem::create_directory("ro");
  ASSERT_EQ(chmod("ro", 0555), 0);
  std::filesystem::create_directory("home");
  ASSERT_EQ(chmod("home", 0777), 0);
  ASSERT_EQ(chdir("ro"), 0);
  const std::string home = titscr::GetEnv("HOME");
  setenv("HOME", (dir_.string() + "/home").c_str(), 1);
  std::string line;
  {
    support::Unprivileged user(dir_);
    line = WriteRecovery("lists", "/proc/DATA.BMD");
  }
  setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(line, "blathermill: unsaved changes written to " + dir_.string() +
                      "/home/DATA-RECOVERED.BMD (load it as \"DATA-RECOVERED\" in that folder)");
  EXPECT_EQ(support::ReadBytes("home/DATA-RECOVERED.BMD"), "lists");
  EXPECT_EQ(support::Names("ro"), std::vector<std::string>{});
}

}  // namespace
