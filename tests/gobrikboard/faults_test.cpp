// A board file that fails: none readable where the game looks at the setup, or one that has gone
// bad by a board clear. The game ends with exit code 1 and one line naming the file and why.
#include <sys/stat.h>

#include "fixture.h"
#include "game.h"
#include "support/scratch_folder.h"

namespace gobrik::testing {
namespace {

// Runs `step` as a whole program; returns its exit code and what it wrote on standard error.
std::pair<int, std::string> RunCapturing(const std::function<void()>& step) {
  ::testing::internal::CaptureStderr();
  // The step runs between the start of the capture and its collection. RunProgram hands the exit
  // code back, so the test goes on after a halt.
  const int code = hl::RunProgram(step);
  return {code, ::testing::internal::GetCapturedStderr()};
}

// A folder called board.dat counts as no board at all: the search goes on to the next place, and
// the message lists both. The scratch folder is the current one, so "." must appear there as its
// full path.
TEST(BoardFaults, NoReadableBoardWhereTheGameLooksStopsNamingThePlaces) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"missing", [](const std::filesystem::path&) {}},
      {"a folder of that name",
       [](const std::filesystem::path& d) { std::filesystem::create_directory(d / "board.dat"); }},
  };
  for (const auto& c : cases) {
    hl::Start();
    ScratchFolder folder;
    std::filesystem::create_directory(folder.dir() / "empty");
    c.make(folder.dir());
    // Declared outside the block so that the result outlives the Unprivileged object, which is
    // there for the call alone.
    std::pair<int, std::string> got;
    {
      support::Unprivileged user(folder.dir());
      got = RunCapturing([&] { FindBoard({".", (folder.dir() / "empty").string()}); });
    }
    EXPECT_EQ(got.first, 1) << c.name;
    EXPECT_EQ(got.second, "gobrikboard: no readable board.dat; looked in " + folder.dir().string() +
                              ", " + (folder.dir() / "empty").string() + "\n")
        << c.name;
  }
}

// A board file that exists but cannot be read ends the search at once. Both files hold the same
// good text, so only the mode of the first can cause the failure.
TEST(BoardFaults, AnUnreadableBoardHereIsNotPassedOverForTheShippedOne) {
  hl::Start();
  ScratchFolder folder;
  std::filesystem::create_directory(folder.dir() / "ships");
  support::WriteBytes(folder.dir() / "ships" / "board.dat", BoardText({}, kCornerPositions));
  support::WriteBytes(folder.dir() / "board.dat", BoardText({}, kCornerPositions));
  // The mode is taken away after writing, as the file could not be opened for writing otherwise.
  // Root may read a file whatever its mode, so this case depends on the Unprivileged user below.
  chmod((folder.dir() / "board.dat").c_str(), 0);
  std::pair<int, std::string> got;
  {
    support::Unprivileged user(folder.dir());
    got = RunCapturing([&] { FindBoard({".", (folder.dir() / "ships").string()}); });
  }
  EXPECT_EQ(got.first, 1);
  EXPECT_EQ(got.second, "gobrikboard: cannot read " + (folder.dir() / "board.dat").string() +
                            ": Permission denied\n");
}

// A board.dat here that is a FIFO, a device or a dangling link was put there as the board: it is
// said, not passed over for the shipped one, and never waited on or read without end.
TEST(BoardFaults, ABoardHereThatIsNoFileIsSaidNotPassedOver) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* kind;
  } cases[] = {
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "a FIFO"},
      {"a link to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "a device"},
      {"a link to nothing",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("gone.dat", p); },
       "a link to nothing"},
  };
  for (const auto& c : cases) {
    hl::Start();
    ScratchFolder folder;
    std::filesystem::create_directory(folder.dir() / "ships");
    support::WriteBytes(folder.dir() / "ships" / "board.dat", BoardText({}, kCornerPositions));
    c.make(folder.dir() / "Board.DAT");
    const auto got = RunCapturing([&] {
      FindBoard({folder.dir().string(), (folder.dir() / "ships").string()});
    });
    EXPECT_EQ(got.first, 1) << c.name;
    EXPECT_EQ(got.second, "gobrikboard: cannot read " + (folder.dir() / "Board.DAT").string() +
                              ": " + c.kind + ", not a board file\n")
        << c.name;
  }
}

TEST(BoardFaults, ABoardGoneBadByAClearEndsTheGameWithOneLine) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> spoil;
    std::string line;  // after the file's name
  } cases[] = {
      {"malformed",
       [](const std::string& f) { support::WriteBytes(f, BoardText({}, "2 2\r\nx\r\n")); },
       ": the fruit position is not two whole numbers"},
      {"removed", [](const std::string& f) { std::filesystem::remove(f); },
       ": No such file or directory"},
      {"not readable", [](const std::string& f) { chmod(f.c_str(), 0); }, ": Permission denied"},
      {"a folder now",
       [](const std::string& f) {
         // A directory cannot be created over an existing file, so the file goes first.
         std::filesystem::remove(f);
         std::filesystem::create_directory(f);
       },
       ": Is a directory"},
  };
  for (const auto& c : cases) {
    hl::Start();
    ScratchFolder folder;
    State g = Open(2);
    // The board is good when written and is spoiled only afterwards, so the failure comes from
    // BoardClear reading bfn again.
    g.bfn = folder.Write("board.dat", BoardText({}, kCornerPositions)).string();
    c.spoil(g.bfn);
    std::pair<int, std::string> got;
    {
      support::Unprivileged user(folder.dir());
      got = RunCapturing([&] { BoardClear(g); });
    }
    EXPECT_EQ(got.first, 1) << c.name;
    // The text before the path is left open, but the reason must follow the path directly and end
    // the line. With the count of one newline below, nothing else can follow it.
    EXPECT_NE(got.second.find(g.bfn + c.line + "\n"), std::string::npos)
        << c.name << ": " << got.second;
    EXPECT_EQ(std::count(got.second.begin(), got.second.end(), '\n'), 1) << got.second;
  }
}

}  // namespace
}  // namespace gobrik::testing
