// The harness itself, proved against small shell programs: what a program writes is read back
// right, and its terminal, environment, signals and end are handled as a real terminal would.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "pty_session.h"

namespace e2e {
namespace {

Launch Shell(const std::string& script) {
  Launch l;
  l.program = "/bin/sh";
  l.args = {"-c", script};
  return l;
}

TEST(EmulatedScreenTest, ColoursComeBackAsPcColours) {
  struct Case {
    const char* sgr;
    bool bold_is_bright;
    int pc;
  };
  // The PC palette swaps the red and blue bits of the ANSI order: SGR 34 (blue) is 1, 31 (red) is
  // 4, and bright yellow, ANSI 11, becomes 14. Bold adds 8 only when the caller asks for it, so
  // "1;31" reads as 12 or 4. The default colour, SGR 39, reads as -1.
  const Case cases[] = {
      {"34", false, 1},       {"32", false, 2},           {"36", false, 3},   {"31", false, 4},
      {"35", false, 5},       {"33", false, 6},           {"37", false, 7},   {"90", false, 8},
      {"94", false, 9},       {"93", false, 14},          {"97", false, 15},  {"38;5;4", false, 1},
      {"38;5;11", false, 14}, {"38;2;0;0;230", false, 1}, {"1;31", true, 12}, {"1;31", false, 4},
      {"39", false, -1},
  };
  EmulatedScreen s(80, 25);
  for (const Case& c : cases) {
    // Homing the cursor and resetting with 0 first puts each X in cell (1, 1) with nothing left
    // over from the case before.
    s.Feed(std::string("\x1b[H\x1b[0;") + c.sgr + "mX");
    EXPECT_EQ(s.Foreground(1, 1, c.bold_is_bright), c.pc) << "SGR " << c.sgr;
  }
  // Y has an explicit black background and reads as 0; Z follows a reset and reads as -1, so black
  // and default stay distinct.
  s.Feed("\x1b[H\x1b[0;5;40mY\x1b[0mZ");
  EXPECT_TRUE(s.Blink(1, 1));
  EXPECT_EQ(s.Background(1, 1), 0);
  EXPECT_FALSE(s.Blink(2, 1));
  EXPECT_EQ(s.Background(2, 1), -1);
  EXPECT_TRUE(s.PenIsPlain());
  s.Feed("\x1b[33m");
  EXPECT_FALSE(s.PenIsPlain());
}

TEST(EmulatedScreenTest, FollowsGlyphsCursorAndAlternateScreen) {
  EmulatedScreen s(80, 25);
  // The escape gives row 3, then column 5, while Glyph takes x first. The two characters are three
  // and two bytes long but fill one cell each, so the cursor stops at column 7.
  s.Feed("\x1b[?1049h\x1b[?25l\x1b[3;5H\xe2\x94\x82\xc3\xa9");  // a box line and e acute
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Glyph(5, 3), U'\u2502');
  EXPECT_EQ(s.Glyph(6, 3), U'\u00e9');
  EXPECT_EQ(s.Glyph(7, 3), U' ');
  EXPECT_EQ(s.CursorX(), 7);
  EXPECT_EQ(s.CursorY(), 3);
  EXPECT_TRUE(s.Contains("\xe2\x94\x82\xc3\xa9"));
  s.Feed("\x1b[?1049l\x1b[?25h");
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.Contains("\xc3\xa9"));
}

TEST(PtySessionTest, RunsTheProgramInItsOwnTerminal) {
  const auto dir = std::filesystem::temp_directory_path();
  // The terminal goes raw before "in:" is printed, so once that text shows, the modes are set and
  // input needs no newline. The five bytes head takes are two for e acute and three for the Up
  // key.
  Launch l = Shell(
      "stty raw -echo; printf '%s|%s|%s|' \"$E2E_VAR\" \"$(pwd)\" \"$(stty size)\"; "
      "printf 'in:'; head -c 5 | od -An -tx1; exit 3");
  l.env = {{"E2E_VAR", "hello"}};
  l.cwd = dir.string();
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("|25 80|in:"));
  // The temporary directory may be a symbolic link, so the path is resolved before it is compared
  // with what pwd prints.
  EXPECT_TRUE(s.screen().Contains("hello|" + std::filesystem::canonical(dir).string() + "|"))
      << s.Dump();
  const termios running = s.Modes();
  EXPECT_TRUE(s.InitialModes().c_lflag & ICANON);
  EXPECT_TRUE(s.InitialModes().c_lflag & ECHO);
  EXPECT_FALSE(running.c_lflag & (ICANON | ECHO)) << DescribeModes(running);
  EXPECT_FALSE(SameModes(running, s.InitialModes()));

  s.Send("\xc3\xa9");
  s.Send(key::Up);
  ASSERT_TRUE(s.WaitForText("c3 a9 1b 5b 41"));
  const auto end = s.WaitExit();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->code, 3);
  EXPECT_GT(s.BytesWritten(), 20u);
}

TEST(PtySessionTest, TheEmulatorAnswersACursorQuery) {
  // The reply ESC [ 3 ; 7 R is six bytes with no newline; without raw mode head would never
  // receive it.
  PtySession s(Shell("stty raw -echo; printf '\\033[3;7H\\033[6n'; head -c 6 | od -An -c"));
  EXPECT_TRUE(s.WaitForText("033   [   3   ;   7   R"));
}

TEST(PtySessionTest, CountsTheBytesWritten) {
  // No newline is printed, since the terminal could turn it into two bytes and spoil the count.
  PtySession s(Shell("printf 'abcdef'; exit 0"));
  ASSERT_TRUE(s.WaitExit());
  EXPECT_EQ(s.BytesWritten(), 6u);
  EXPECT_EQ(s.screen().Row(1), "abcdef");
}

TEST(PtySessionTest, ResizeReachesTheProgram) {
  // A shell runs a trap only after its foreground command returns, hence the short sleeps. "ready"
  // comes after the trap is set, so the resize cannot arrive too early.
  PtySession s(Shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(s.WaitForText("ready"));
  s.Resize(100, 30);
  EXPECT_EQ(s.screen().cols(), 100);
  EXPECT_TRUE(s.WaitForText("30 100"));
}

TEST(PtySessionTest, SignalsAndHangupEndTheProgram) {
  {
    // With exec, sleep takes over the shell's process, so the signal ends the very process whose
    // status is read.
    PtySession s(Shell("echo ready; exec sleep 30"));
    ASSERT_TRUE(s.WaitForText("ready"));
    s.Signal(SIGTERM);
    const auto end = s.WaitExit();
    ASSERT_TRUE(end);
    EXPECT_EQ(Describe(*end), Describe(ExitStatus{false, -1, SIGTERM, {}}));
  }
  {
    PtySession s(Shell("echo ready; exec sleep 30"));
    ASSERT_TRUE(s.WaitForText("ready"));
    s.Hangup();
    const auto end = s.WaitExit();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->exited);
    EXPECT_EQ(end->signal, SIGHUP);
  }
}

TEST(PtySessionTest, TimeOutShowsTheScreenAndTheProgramDiesWithTheSession) {
  pid_t pid;
  {
    PtySession s(Shell("echo 'still here'; exec sleep 30"));
    // The pid is kept outside the block because the session is destroyed at its end.
    pid = s.pid();
    const auto r = s.WaitForText("never shown", Ms(200));
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("timed out after 200 ms"), std::string::npos)
        << r.message();
    EXPECT_NE(std::string(r.message()).find(" 1|still here"), std::string::npos) << r.message();
    EXPECT_FALSE(s.WaitExit(Ms(50)));
  }
  // Signal 0 only asks whether the process exists. ESRCH shows it was also reaped, as a zombie
  // would still be found.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace e2e
