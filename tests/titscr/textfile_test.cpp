// Text files: the reading rules for lines, bytes and numbers, CR LF writing, and replacing a file
// without ever losing the old one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_folder.h"
#include "titscr.h"

using namespace titscr;
using support::Names;
using support::ReadBytes;
using support::WriteBytes;

namespace {

// Drives TextFile through Assign, then Reset and reads or Rewrite and writes, then Close, and
// compares the results with raw bytes and folder listings. The reading tests fix what happens at
// line ends, at Ctrl-Z, past the end and on malformed numbers. The writing tests rest on output
// going to a hidden temporary that takes over the real name only when Close succeeds; devices and
// pipes are written directly instead. Folder names are compared as well as contents, because a
// leftover temporary would show only there.
class TextFiles : public support::InsideScratchFolder<> {};

// The first `n` lines of a file's content, as ReadLn gives them.
std::vector<std::string> Lines(const std::string& content, int n, std::size_t capacity = 255) {
  WriteBytes("in.txt", content);
  TextFile f;
  f.Assign("in.txt");
  EXPECT_TRUE(f.Reset());
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(f.ReadLn(capacity));
  EXPECT_TRUE(f.Close());
  return v;
}

// The same lines read from the content held in memory.
std::vector<std::string> LinesFromMemory(const std::string& content, int n,
                                         std::size_t capacity = 255) {
  TextFile f;
  // Content in memory needs no Assign, and the same expectations as for a file apply, so the two
  // sources cannot drift apart.
  f.ResetFrom(content);
  EXPECT_TRUE(f.IsOpen());
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(f.ReadLn(capacity));
  EXPECT_TRUE(f.Close());
  EXPECT_FALSE(f.IsOpen());
  return v;
}

using L = std::vector<std::string>;

TEST_F(TextFiles, ReadLnFollowsTheLineRules) {
  using namespace std::string_literals;
  struct Case {
    std::string content;
    std::size_t capacity;
    L lines;
  } cases[] = {
      {"ab\r\ncd\r\n", 255, {"ab", "cd", "", ""}},
      {"a\nb\r\nc", 255, {"a\nb", "c", ""}},    // an LF alone is an ordinary character
      {"a\rb\rc\r", 255, {"a", "b", "c", ""}},  // a CR alone ends the line
      {"a\r\r\nb\r\n", 255, {"a", "", "b"}},    // only the LF right after a CR is skipped
      {"a\n\r\nb", 255, {"a\n", "b"}},
      {"ab\x1a"s + "cd\r\nef\r\n", 255, {"ab", "", ""}},  // Ctrl-Z ends the readable data
      {"ab\r\n\x1a\r\nzz\r\n", 255, {"ab", "", "", ""}},
      {"abcdefgh\r\nxy\r\n", 5, {"abcde", "xy", ""}},  // the rest of a long line is skipped
      {"\0\r\n\0\0\r\n"s, 255, {"\0"s, "\0\0"s, ""}},  // a line of byte 0 is kept
      {"", 255, {"", ""}},                             // past the end every line is empty
      {"\xff\x80\x01\r\n", 255, {"\xff\x80\x01"}},     // bytes come as they are
  };
  for (const auto& c : cases) {
    // The number of expected lines sets the number of ReadLn calls, so the trailing "" entries are
    // reads made past the end. In "a\r\r\nb\r\n" the first CR ends "a", the second ends an empty
    // line and takes its LF along, and "b" follows.
    const int n = static_cast<int>(c.lines.size());
    EXPECT_EQ(Lines(c.content, n, c.capacity), c.lines) << testing::PrintToString(c.content);
    EXPECT_EQ(LinesFromMemory(c.content, n, c.capacity), c.lines)
        << testing::PrintToString(c.content);
  }
}

TEST_F(TextFiles, ReadByteGivesCtrlZFromTheEndOfTheData) {
  using namespace std::string_literals;
  // The literal is split because D is a hex digit and would otherwise be read as part of the \x1a
  // escape.
  WriteBytes("b.txt", "AB\r\nC\x1a"s + "D");
  TextFile f;
  f.Assign("b.txt");
  ASSERT_TRUE(f.Reset());
  std::vector<int> got;
  // Five data bytes come first, then 26 four times: Ctrl-Z is not stepped over, so the D behind it
  // never appears.
  for (int i = 0; i < 9; ++i) got.push_back(f.ReadByte());
  EXPECT_EQ(got, (std::vector<int>{'A', 'B', 13, 10, 'C', 26, 26, 26, 26}));
  EXPECT_TRUE(f.Eof());
  // Starting from 7 shows that ReadInt really stores 0 at the end of the data rather than leaving
  // the variable alone.
  long n = 7;
  EXPECT_TRUE(f.ReadInt(n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(f.ReadLn(), "");

  WriteBytes("e.txt", "x");
  // The first file has not been closed, so this also covers giving a new name to an object that is
  // still reading.
  f.Assign("e.txt");
  ASSERT_TRUE(f.Reset());
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadByte(), 'x');
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadByte(), 26);
  f.SkipLine();  // does nothing at the end
  EXPECT_EQ(f.ReadByte(), 26);
  EXPECT_TRUE(f.Close());
}

TEST_F(TextFiles, BytesThenSkipLineReadARowAtATime) {
  WriteBytes("board.txt", "abcdefXYZ\r\nshort\r\nnext line\r\n");
  TextFile f;
  f.Assign("board.txt");
  ASSERT_TRUE(f.Reset());
  std::string row;
  for (int i = 0; i < 6; ++i) row.push_back(static_cast<char>(f.ReadByte()));
  // Six bytes have been taken from "abcdefXYZ"; the skip drops "XYZ" and the line end, so the next
  // byte is the s of "short".
  f.SkipLine();
  EXPECT_EQ(row, "abcdef");
  row.clear();
  // A short line gives its line end and the start of the next line.
  for (int i = 0; i < 10; ++i) row.push_back(static_cast<char>(f.ReadByte()));
  // Five letters, CR LF and "nex" make up the ten bytes; the skip drops "t line" with its line
  // end, which leaves the file at its end.
  f.SkipLine();
  EXPECT_EQ(row, "short\r\nnex");
  EXPECT_TRUE(f.Eof());
}

TEST_F(TextFiles, ReadIntTakesASignedRunAfterBlanks) {
  // Blanks here include tabs, line ends and an empty line. Leading zeros do not mean octal: 0042
  // reads as 42.
  WriteBytes("n.txt", "  12\t-3\r\n\r\n+7 0042  -0\r\n99 rest of line\r\n5");
  TextFile f;
  f.Assign("n.txt");
  ASSERT_TRUE(f.Reset());
  std::vector<long> got;
  for (int i = 0; i < 6; ++i) {
    // No expected number is -1, so a value that was never stored would show up in the list.
    long n = -1;
    EXPECT_TRUE(f.ReadInt(n)) << i;
    got.push_back(n);
  }
  EXPECT_EQ(got, (std::vector<long>{12, -3, 7, 42, 0, 99}));
  f.SkipLine();  // the number's end stays for what follows: the rest of its line is skipped
  long n = -1;
  EXPECT_TRUE(f.ReadInt(n));
  EXPECT_EQ(n, 5);
  n = -1;
  EXPECT_TRUE(f.ReadInt(n));  // end of file
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(f.ReadInt(n));
  EXPECT_EQ(n, 0);
}

TEST_F(TextFiles, ReadIntRefusesMalformedNumbers) {
  // The run of twenty nines is well formed but too large for a long, and must be refused rather
  // than wrapped or clamped. "\xb3" stands apart from "5" because the 5 would otherwise extend the
  // hex escape.
  for (const char* bad : {"12a", "-", "+", "--3", "1-2", "0x10", "1.5", "99999999999999999999",
                          "\xb3"
                          "5"}) {
    WriteBytes("m.txt", std::string(" ") + bad + " 8\r\n");
    TextFile f;
    f.Assign("m.txt");
    ASSERT_TRUE(f.Reset());
    // A refused number must leave the caller's variable as it was, hence a start value that
    // appears nowhere in the input.
    long n = 77;
    EXPECT_FALSE(f.ReadInt(n)) << bad;
    EXPECT_EQ(n, 77) << bad;
    EXPECT_TRUE(f.ReadInt(n)) << bad;  // the bad run is used up, the next number reads
    EXPECT_EQ(n, 8) << bad;
  }
}

TEST_F(TextFiles, ResetFailsWithTheSystemsReason) {
  TextFile f;
  f.Assign("missing.txt");
  EXPECT_FALSE(f.Reset());
  EXPECT_EQ(f.Reason(), "No such file or directory");
  EXPECT_FALSE(f.IsOpen());
  // After a failed Reset, reads behave as at the end of the data, so a caller that goes on reading
  // gets 26 and empty lines.
  EXPECT_EQ(f.ReadByte(), 26);
  EXPECT_EQ(f.ReadLn(), "");
  // On Linux a read-only open() of a folder succeeds, so a successful open alone would not be
  // enough to refuse it.
  ASSERT_EQ(mkdir("folder", 0700), 0);
  f.Assign("folder");
  EXPECT_FALSE(f.Reset());
  EXPECT_EQ(f.Reason(), "Is a directory");
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(TextFiles, NamesAreFoundInAnyCase) {
  WriteBytes("Data.Bmd", "old\r\n");
  TextFile f;
  f.Assign("DATA.BMD");
  ASSERT_TRUE(f.Reset());
  EXPECT_EQ(f.ReadLn(), "old");
  EXPECT_TRUE(f.Close());

  // Rewrite reuses the name from the earlier Assign. The replacement must keep the spelling found
  // on disk, or a second file, DATA.BMD, would appear beside the first.
  ASSERT_TRUE(f.Rewrite());
  f.WriteLn("new");
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Data.Bmd"}));
  EXPECT_EQ(ReadBytes("Data.Bmd"), "new\r\n");

  f.Assign("Fresh.Txt");  // a new file takes the name as typed
  ASSERT_TRUE(f.Rewrite());
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Data.Bmd", "Fresh.Txt"}));
}

TEST_F(TextFiles, WritingEndsLinesWithCrLfAndKeepsEveryByte) {
  std::string all;
  // Every byte value is included, CR, LF, 0 and 26 among them, to show that Write translates
  // nothing and only WriteLn adds a line end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  TextFile f;
  f.Assign("out.txt");
  ASSERT_TRUE(f.Rewrite());
  f.WriteLn("one");
  f.Write("two ");
  f.WriteLn("three");
  f.WriteLn();
  f.Write(all);
  EXPECT_TRUE(f.Flush());
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ReadBytes("out.txt"), "one\r\ntwo three\r\n\r\n" + all);
  EXPECT_EQ(Names(), (std::vector<std::string>{"out.txt"}));
}

TEST_F(TextFiles, ReplacingPutsTheNewFileInPlaceOnlyAtClose) {
  WriteBytes("keep.txt", "old\r\n");
  // 0640 differs from the 0644 a new file gets under the common umask, so the check at the end
  // shows that the mode was carried over from the old file.
  chmod("keep.txt", 0640);
  TextFile f;
  f.Assign("keep.txt");
  ASSERT_TRUE(f.Rewrite());
  f.WriteLn("new");
  EXPECT_TRUE(f.Flush());
  // A successful Flush has written to the temporary only; readers of the real name still get the
  // old content.
  EXPECT_EQ(ReadBytes("keep.txt"), "old\r\n");
  EXPECT_EQ(Names().size(), 2u);  // the temporary file beside it, hidden
  // Names sorts its result and '.' comes before 'k', so the temporary is the first entry.
  EXPECT_EQ(Names()[0][0], '.');
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ReadBytes("keep.txt"), "new\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"keep.txt"}));
  struct stat st {};
  ASSERT_EQ(stat("keep.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(TextFiles, ANewFileTakesTheUsualMode) {
  // The umask is fixed so that the result does not depend on the environment: 0666 without the
  // bits of 022 is 0644.
  const mode_t old = umask(022);
  TextFile f;
  f.Assign("new.txt");
  ASSERT_TRUE(f.Rewrite());
  EXPECT_TRUE(f.Close());
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat("new.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(TextFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  WriteBytes("data.bmd", "precious\r\n");
  TextFile f;
  bool closed;
  {
    support::SizeLimit limit(4096);
    f.Assign("data.bmd");
    ASSERT_TRUE(f.Rewrite());
    // Each line takes 102 bytes with its CR LF, 10200 in total, well past the limit of 4096. The
    // writes are not checked one by one; Close has to report the failure.
    for (int i = 0; i < 100; ++i) f.WriteLn(std::string(100, 'x'));
    // Close runs while the limit still holds, so output that is still pending meets it too.
    closed = f.Close();
  }
  EXPECT_FALSE(closed);
  EXPECT_EQ(f.Reason(), "File too large");
  EXPECT_EQ(ReadBytes("data.bmd"), "precious\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.bmd"}));
}

TEST_F(TextFiles, AFileNeverClosedIsDropped) {
  WriteBytes("data.bmd", "precious\r\n");
  {
    // The inner block destroys the object without a Close, which must discard the temporary
    // instead of putting half a file in place.
    TextFile f;
    f.Assign("data.bmd");
    ASSERT_TRUE(f.Rewrite());
    f.WriteLn("half");
  }
  EXPECT_EQ(ReadBytes("data.bmd"), "precious\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.bmd"}));
}

TEST_F(TextFiles, ADeviceIsWrittenInPlace) {
  TextFile f;
  // /dev/full opens normally but fails each write with "No space left on device", so the error
  // first appears at Flush, and Close must repeat it.
  f.Assign("/dev/full");
  ASSERT_TRUE(f.Rewrite());
  f.WriteLn("lost");
  EXPECT_FALSE(f.Flush());
  EXPECT_EQ(f.Reason(), "No space left on device");
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(f.Reason(), "No space left on device");

  // Replacing by rename would turn the link into an ordinary file; lstat looks at the link itself,
  // while stat follows it to the device.
  ASSERT_EQ(symlink("/dev/null", "sink"), 0);
  f.Assign("sink");
  ASSERT_TRUE(f.Rewrite());
  f.WriteLn("gone");
  EXPECT_TRUE(f.Close());
  struct stat st {};
  ASSERT_EQ(lstat("sink", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Names(), (std::vector<std::string>{"sink"}));
}

TEST_F(TextFiles, AFifoIsWrittenInPlaceAndNeverWaitedOn) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  TextFile f;
  f.Assign("pipe");
  EXPECT_FALSE(f.Rewrite());  // nobody reads it: refused at once rather than hanging
  EXPECT_FALSE(f.Reason().empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"pipe"}));

  // The reading end must be open before Rewrite can succeed. Without O_NONBLOCK this open would
  // itself wait for a writer, and the test would hang.
  const int rd = open("pipe", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(rd, 0);
  ASSERT_TRUE(f.Rewrite());
  f.WriteLn("through");
  EXPECT_TRUE(f.Close());
  char buf[32] = {};
  // Seven letters and CR LF make 9 bytes; the zeroed buffer supplies the terminator for the string
  // built from it.
  EXPECT_EQ(read(rd, buf, sizeof buf), 9);
  EXPECT_EQ(std::string(buf), "through\r\n");
  close(rd);
  struct stat st {};
  ASSERT_EQ(lstat("pipe", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(), (std::vector<std::string>{"pipe"}));
}

TEST_F(TextFiles, ALinkKeepsPointingAtTheReplacedFile) {
  ASSERT_EQ(mkdir("real", 0700), 0);
  WriteBytes("real/target.txt", "old\r\n");
  ASSERT_EQ(symlink("real/target.txt", "link.txt"), 0);
  TextFile f;
  f.Assign("link.txt");
  ASSERT_TRUE(f.Rewrite());
  f.WriteLn("new");
  EXPECT_TRUE(f.Close());
  struct stat st {};
  ASSERT_EQ(lstat("link.txt", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes("real/target.txt"), "new\r\n");
  // The listing is of the target's folder, to show that no temporary stays behind there.
  EXPECT_EQ(Names("real"), (std::vector<std::string>{"target.txt"}));
}

}  // namespace
