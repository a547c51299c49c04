// Files that fail: a new file that must not replace one, a folder that takes no file. Each failure
// keeps the system's reason and leaves what was on disk as it was.
#include <sys/stat.h>

#include "dos.h"
#include "support/scratch_folder.h"

using namespace titscr;

namespace {

class Faults : public support::InsideScratchFolder<> {};

TEST_F(Faults, ANewFileNeverReplacesOneInAnyCaseOfLetters) {
  support::WriteBytes("kept.txt", "old");
  for (const char* name : {"kept.txt", "KEPT.TXT"}) {
    TextFile f;
    f.Assign(name);
    EXPECT_FALSE(f.RewriteNew()) << name;
    EXPECT_EQ(f.Reason(), "File exists") << name;
  }
  EXPECT_EQ(support::ReadBytes("kept.txt"), "old");
  EXPECT_EQ(support::Names(), std::vector<std::string>{"kept.txt"});

  TextFile f;
  f.Assign("new.txt");
  ASSERT_TRUE(f.RewriteNew());
  f.WriteLn("line");
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(support::ReadBytes("new.txt"), "line\r\n");
}

TEST_F(Faults, ANewFileThatFailsIsRemoved) {
  std::filesystem::create_directory("ro");
  ASSERT_EQ(chmod("ro", 0555), 0);
  {
    support::Unprivileged user(dir_);
    TextFile f;
    f.Assign("ro/new.txt");
    EXPECT_FALSE(f.RewriteNew());
    EXPECT_EQ(f.Reason(), "Permission denied");
  }
  {
    // Written but never closed: dropped.
    TextFile f;
    f.Assign("dropped.txt");
    ASSERT_TRUE(f.RewriteNew());
    f.Write("half");
  }
  EXPECT_EQ(support::Names(), std::vector<std::string>{"ro"});
  EXPECT_EQ(support::Names("ro"), std::vector<std::string>{});
}

TEST_F(Faults, AFolderUnderProcTakesNoFileEvenForRoot) {
  TextFile f;
  f.Assign("/proc/new.txt");
  EXPECT_FALSE(f.Rewrite());
  EXPECT_FALSE(f.Reason().empty());
  f.Assign("/proc/new.txt");
  EXPECT_FALSE(f.RewriteNew());
  EXPECT_FALSE(f.Reason().empty());
}

}  // namespace
