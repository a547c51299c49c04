// Typed names that cannot be a file's name as typed: every dialog that takes a name refuses them
// with one line and asks again, so the name checked is always the name opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "headless.h"
#include "support/scratch_folder.h"
#include "support/text.h"
#include "titscr.h"

using namespace titscr;
using support::Count;
namespace hl = titscr::headless;
using support::Names;

namespace {

struct Dialog {
  const char* name;
  const char* ext;
  // Runs the dialog on `keys`; what it returned ("" when it returns nothing).
  std::function<std::string(const std::string& keys)> run;
  const char* after;  // keys the dialog needs once it took the good name
};

const Dialog kDialogs[] = {
    {"load", ".BMD",
     [](const std::string& keys) {
       hl::Keys(keys);
       std::string f;
       FileLoad(f, ".BMD");
       return f;
     },
     ""},
    {"save", ".BMD",
     [](const std::string& keys) {
       hl::Keys(keys);
       std::string f;
       FileSave(f, ".BMD", "Enter the filename without extension:  ");
       return f;
     },
     "y\r"},
    {"copy file", "",
     [](const std::string& keys) {
       hl::Keys(keys);
       std::string f;
       FileSave(f, "", "Enter the full filename:  ");
       return f;
     },
     "y\r"},
    {"backup", ".BMD",
     [](const std::string& keys) {
       hl::Keys(keys);
       BackupFiles(".BMD");
       return std::string();
     },
     "a\r0\r"},
};

class TypedNames : public support::InsideScratchFolder<> {
 protected:
  void SetUp() override {
    support::InsideScratchFolder<>::SetUp();
    ASSERT_EQ(mkdir("drive", 0700), 0);
    setenv("TITSCR_DRIVE_A", (dir_.string() + "/drive").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TITSCR_DRIVE_A");
    support::InsideScratchFolder<>::TearDown();
  }
};

TEST_F(TypedNames, ANameThatDoesNotFitIsRefusedInEveryDialogEvenWhenThatFileExists) {
  for (const Dialog& d : kDialogs) {
    const std::size_t room = 79 - std::string(d.ext).size();
    for (const std::size_t length : {room + 1, std::size_t{200}}) {
      SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(length) + " characters");
      // A file of the whole name is there, and one of the name cut to 79 characters is not.
      const std::string bad(length, 'L');
      support::WriteBytes(bad + d.ext, "old");
      support::WriteBytes(std::string("GOOD") + d.ext, "good");
      hl::Start();
      const std::string got = d.run(bad + "\rGOOD\r" + d.after);
      const std::string screen = hl::Dump();
      EXPECT_EQ(hl::KeysLeft(), 0u);
      EXPECT_EQ(Count(screen, "That name is too long!  Use at most " + std::to_string(room) +
                                  " characters please!"),
                1)
          << screen;
      EXPECT_EQ(Count(screen, "File Not Found!"), 0) << screen;
      if (std::string(d.name) == "backup") {
        EXPECT_EQ(Names("drive"), std::vector<std::string>{"GOOD.BMD"});
      } else {
        EXPECT_EQ(got, std::string("GOOD") + d.ext);
        // Replacing the good one is confirmed; the long one was never offered.
        EXPECT_EQ(Count(screen, "File exists!"), std::string(d.name) == "load" ? 0 : 1) << screen;
      }
      EXPECT_EQ(support::ReadBytes(bad + d.ext), "old");
      std::filesystem::remove(bad + d.ext);
      std::filesystem::remove("drive/GOOD.BMD");
    }
  }
}

TEST_F(TypedNames, ANameThatJustFitsIsTaken) {
  const std::string name(75, 'F');
  support::WriteBytes(name + ".BMD", "x");
  hl::Start();
  EXPECT_EQ(kDialogs[0].run(name + "\r"), name + ".BMD");
  hl::Start();
  EXPECT_EQ(kDialogs[2].run(std::string(79, 'C') + "\r"), std::string(79, 'C'));
}

TEST_F(TypedNames, AnEmptyNameAtASaveIsRefusedAndNoHiddenFileIsNamed) {
  ASSERT_EQ(mkdir("sub", 0700), 0);
  // Nothing after the last folder separator is no name either, and nor is "." or ".." there:
  // each names a folder, and the extension after it a hidden file (..BMD).
  for (const char* typed : {"", "./", "sub/", "sub//", ".", "..", "sub/.", "sub/..", "./."}) {
    for (const Dialog* d : {&kDialogs[1], &kDialogs[2]}) {
      SCOPED_TRACE(std::string(d->name) + ", \"" + typed + "\"");
      hl::Start();
      EXPECT_EQ(d->run(std::string(typed) + "\rNEW\r"), std::string("NEW") + d->ext);
      const std::string screen = hl::Dump();
      EXPECT_EQ(Count(screen, "A name is needed!  Type one please!"), 1) << screen;
      EXPECT_EQ(Count(screen, "That wouldn't be a good filename"), 0) << screen;
    }
  }
}

}  // namespace
