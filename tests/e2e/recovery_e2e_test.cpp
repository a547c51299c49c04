// The sentence generator ended from outside with unsaved lists: Ctrl-C, a termination request, a
// hang-up and the window closed each leave the lists in a recovery file and the terminal as it
// was; without changes nothing is written.
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "program_folder.h"
#include "pty_session.h"

namespace e2e {
namespace {

struct WayOut {
  const char* name;
  std::function<void(PtySession&)> take;
  int code;
  bool terminal_left;  // whether the terminal is still there to read afterwards
};
void PrintTo(const WayOut& w, std::ostream* os) {
  *os << w.name;
}

class RecoveryTest : public InProgramFolder<::testing::TestWithParam<WayOut>> {
 protected:
  // Ends the program the way of this test and checks how it ended.
  void EndAndCheck(PtySession& s) {
    GetParam().take(s);
    const auto end = s.WaitExit();
    ASSERT_TRUE(end) << s.Dump();
    EXPECT_TRUE(end->exited && end->code == GetParam().code) << Describe(*end);
    if (!GetParam().terminal_left) return;
    EXPECT_TRUE(GaveTheTerminalBack(s));
  }
};

TEST_P(RecoveryTest, UnsavedListsAreWrittenBesideTheDataFile) {
  auto s = StartAtMenu(E2E_BLATHERMILL_PATH);
  s->Send("1\r5\r");
  ASSERT_TRUE(s->WaitForText("Currently:"));
  s->Send("Tom\r0\r");
  ASSERT_TRUE(s->WaitForText("Your Choice:"));
  EndAndCheck(*s);

  std::string expected;
  for (int n = 1; n <= 550; ++n)
    expected += (n == 5 ? std::string("Tom") : std::string(1, '\0')) + "\r\n";
  EXPECT_EQ(Bytes("BLATHERMILL-RECOVERED.BMD"), expected);
  if (GetParam().terminal_left) {
    // Written once the terminal was given back, so it stands on the shell's screen.
    EXPECT_NE(s->screen().Joined().find(
                  "blathermill: unsaved changes written to " + dir_.string() +
                  "/BLATHERMILL-RECOVERED.BMD (load it as \"BLATHERMILL-RECOVERED\""),
              std::string::npos)
        << s->Dump();
  }
}

TEST_P(RecoveryTest, WithoutChangesNothingIsWritten) {
  auto s = StartAtMenu(E2E_BLATHERMILL_PATH);
  EndAndCheck(*s);
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  if (GetParam().terminal_left) {
    EXPECT_FALSE(s->screen().Contains("unsaved")) << s->Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, RecoveryTest,
    ::testing::Values(
        WayOut{"CtrlC", [](PtySession& s) { s.Send("\x03"); }, 128 + SIGINT, true},
        WayOut{"Sigterm", [](PtySession& s) { s.Signal(SIGTERM); }, 128 + SIGTERM, true},
        WayOut{"Sighup", [](PtySession& s) { s.Signal(SIGHUP); }, 128 + SIGHUP, true},
        WayOut{"WindowClosed", [](PtySession& s) { s.Hangup(); }, 128 + SIGHUP, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
