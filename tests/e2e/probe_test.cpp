// The probe on the real terminal backend, in a pseudo-terminal: the terminal shows exactly the
// screen model, keys arrive as the toolkit's codes, and every way out gives the terminal back.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "pty_session.h"
#include "screen_vs_model.h"
#include "support/scratch_folder.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

class ProbeTest : public support::InScratchFolder<> {
 protected:
  std::unique_ptr<PtySession> Start(const std::string& term = "xterm-256color",
                                    bool answers_background = true) {
    Launch l;
    l.program = E2E_PROBE_PATH;
    l.env = {{"TITSCR_PROBE_DUMP", DumpPath()}};
    l.cwd = dir_.string();
    l.term = term;
    l.answers_background = answers_background;
    return std::make_unique<PtySession>(l);
  }
  std::string DumpPath() const { return (dir_ / "model").string(); }

  // Waits until the probe has dumped its model `serial` times or more and the terminal shows
  // that model exactly.
  testing::AssertionResult ShowsModel(PtySession& s, int serial = 1,
                                      Colours colours = Colours::Sixteen) {
    std::vector<std::string> differences = {"no model dump yet"};
    auto r = s.WaitUntil(
        [&] {
          model_ = ReadModelDump(DumpPath());
          if (!model_ || model_->serial < serial) return false;
          differences = Differences(s.screen(), *model_, colours);
          return differences.empty();
        },
        "the terminal to show the model (dump " + std::to_string(serial) + ")");
    if (!r) {
      r << "differences:\n";
      for (const auto& d : differences) r << "  " << d << "\n";
    }
    return r;
  }

  // What the probe has shown after "Keys: ", across wrapped rows.
  std::string KeysShown(const PtySession& s) const {
    std::string all;
    for (int y = 1; y <= 25; ++y) {
      std::string row = s.screen().Row(y);
      row.resize(80, ' ');
      all += row;
    }
    const auto at = all.find("Keys: ");
    if (at == std::string::npos) return "(no keys line)";
    std::string keys = all.substr(at + 6);
    while (!keys.empty() && keys.back() == ' ') keys.pop_back();
    return keys;
  }

  std::optional<ModelDump> model_;
};

// A terminal type, whether it shows the bright colours as bold (it has only eight), whether
// it tells its default background (black), which may then stand for black, and whether the
// program asks for it (not tmux, which erases in the pen's colour and so needs no answer).
struct Term {
  const char* name;
  bool bold_is_bright;
  bool answers_background = true;
  bool asked = true;
};
void PrintTo(const Term& t, std::ostream* os) {
  *os << t.name << (t.answers_background ? "" : " without a background answer");
}

class ProbeColourTest : public ProbeTest, public ::testing::WithParamInterface<Term> {};

TEST_P(ProbeColourTest, TerminalShowsTheModelCellForCell) {
  auto s = Start(GetParam().name, GetParam().answers_background);
  ASSERT_TRUE(
      ShowsModel(*s, 1, GetParam().bold_is_bright ? Colours::EightAndBold : Colours::Sixteen));
  EXPECT_EQ(s->screen().ToldBackground(), GetParam().answers_background && GetParam().asked);
  // The bottom-right cell scrolled the screen: the first row is gone, the last moved up.
  EXPECT_FALSE(s->screen().Contains("this row scrolls away")) << s->Dump();
  EXPECT_EQ(s->screen().Row(24).substr(0, 29), "Bottom row before the scroll.") << s->Dump();
  EXPECT_TRUE(s->screen().AltScreen());
}

INSTANTIATE_TEST_SUITE_P(Terminals, ProbeColourTest,
                         ::testing::Values(Term{"xterm-256color", false}, Term{"xterm", true},
                                           Term{"xterm-256color", false, false},
                                           Term{"tmux-256color", false, true, false},
                                           Term{"screen", true}, Term{"screen", true, false}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name + (info.param.answers_background ? "" : "NoBackground");
                         });

TEST_F(ProbeTest, KeysArriveAsTheirCodes) {
  struct Case {
    std::string_view bytes;
    const char* codes;
  };
  const Case cases[] = {
      {key::Up, "0 72"},     {"\x1bOA", "0 72"},  {key::Down, "0 80"}, {key::Left, "0 75"},
      {key::Right, "0 77"},  {key::Home, "0 71"}, {key::End, "0 79"},  {key::PgUp, "0 73"},
      {key::PgDn, "0 81"},   {key::Ins, "0 82"},  {key::Del, "0 83"},  {key::F1, "0 59"},
      {key::F10, "0 68"},    {"\xc3\xa9", "130"}, {"a", "97"},         {key::Enter, "13"},
      {key::Backspace, "8"}, {"\x08", "8"},       {key::Tab, "9"},     {"\xe2\x94\x82", "179"},
  };
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  std::string expected;
  int reads = 0;
  for (const Case& c : cases) {
    s->Send(c.bytes);
    expected += std::string(c.codes) + " ";
    reads += static_cast<int>(std::count(c.codes, c.codes + std::strlen(c.codes), ' ')) + 1;
    // One key at a time, so that the codes cannot run together in the input.
    ASSERT_TRUE(ShowsModel(*s, 1 + reads)) << "after the key giving " << c.codes;
  }
  expected.pop_back();
  EXPECT_EQ(KeysShown(*s), expected);
}

TEST_F(ProbeTest, ATypedCharacterWithoutACodeIsDropped) {
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  s->Send("\xe2\x82\xac");  // the euro sign has no code page 437 byte
  s->Send("z");
  ASSERT_TRUE(ShowsModel(*s, 2));
  EXPECT_EQ(KeysShown(*s), "122");
}

TEST_F(ProbeTest, AnIdentityAnswerSplitAfterItsMarkIsNeverTakenForKeys) {
  // TERM=xterm says eight colours, so the terminal is asked who it is: "ESC [ > 0" of the answer
  // comes at once, the rest 150 ms later, past the escape timeout and the first frame's wait.
  Launch l;
  l.program = E2E_PROBE_PATH;
  const auto trace = dir_ / "trace";
  l.env = {{"TITSCR_PROBE_DUMP", DumpPath()}, {"TITSCR_TRACE", trace.string()}};
  l.cwd = dir_.string();
  l.term = "xterm";
  PtySession s(l);
  s.SplitAnswers(Ms(150), 4);
  ASSERT_TRUE(ShowsModel(s, 1, Colours::EightAndBold));
  const auto until = Clock::now() + Ms(500);
  while (Clock::now() < until) s.Pump(Ms(10));
  EXPECT_EQ(KeysShown(s), "");
  s.Send("z");
  ASSERT_TRUE(ShowsModel(s, 2, Colours::EightAndBold));
  EXPECT_EQ(KeysShown(s), "122");
  // The emulator's answer names no terminal known to take more colours: eight they stay.
  EXPECT_NE(support::ReadBytes(trace.string()).find("answer-identity 0;100;0: its colours"),
            std::string::npos)
      << support::ReadBytes(trace.string());
}

TEST_F(ProbeTest, AnXtermOfEightColoursThatSaysItTakesMoreShowsThePcsOwnEvenWhenItSaysSoLate) {
  // Konsole's kind with TERM=xterm (cool-retro-term over ssh); its answers on time, and 700 ms
  // late, after the first frame went out in eight colours.
  for (const Ms delay : {Ms(0), Ms(700)}) {
    Launch l;
    l.program = E2E_PROBE_PATH;
    const auto trace = dir_ / ("trace" + std::to_string(delay.count()));
    l.env = {{"TITSCR_PROBE_DUMP", DumpPath()}, {"TITSCR_TRACE", trace.string()}};
    l.cwd = dir_.string();
    l.term = "xterm";
    l.identity = "0;115;0";
    l.input_delay = delay;
    PtySession s(l);
    ASSERT_TRUE(ShowsModel(s, 1, Colours::Sixteen)) << "answer " << delay.count() << " ms late";
    // "Colour  9" at the start of the second row, bright by its own colour and not by bold.
    const EmulatedScreen::Shade nine = s.screen().ShadeOf(1, 2);
    EXPECT_EQ(nine.index, -1) << "not a direct colour, answer " << delay.count() << " ms late";
    EXPECT_EQ(std::tuple(nine.r, nine.g, nine.b), std::tuple(0x55, 0x55, 0xFF));
    EXPECT_FALSE(s.screen().Bold(1, 2));
    EXPECT_EQ(KeysShown(s), "");
    // Late, the screen went out first as its entry says, then again.
    const std::string traced = support::ReadBytes(trace.string());
    const auto first_frame = traced.find("Colour"), answer = traced.find("answer-identity");
    ASSERT_NE(answer, std::string::npos) << traced;
    EXPECT_EQ(first_frame<answer, delay> Ms(0)) << traced;
  }
}

struct WayOut {
  const char* name;
  std::function<void(PtySession&)> take;
  int code;
};
void PrintTo(const WayOut& w, std::ostream* os) {
  *os << w.name;
}

class ProbeWayOutTest : public ProbeTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(ProbeWayOutTest, GivesTheTerminalBack) {
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  ASSERT_FALSE(SameModes(s->Modes(), s->InitialModes())) << "the probe never took the terminal";
  ASSERT_TRUE(s->screen().AltScreen());

  const auto asked = Clock::now();
  GetParam().take(*s);
  const auto end = s->WaitExit(Ms(3000));
  ASSERT_TRUE(end) << "the probe did not end; the screen:\n" << s->Dump();
  const auto took = std::chrono::duration_cast<Ms>(Clock::now() - asked);
  EXPECT_TRUE(end->exited) << Describe(*end);
  EXPECT_EQ(end->code, GetParam().code);
  EXPECT_LT(took.count(), 500) << "the probe took that long to end";
  EXPECT_TRUE(GaveTheTerminalBack(*s));
  // Only a normal end leaves the last screen's text on the normal screen, each row on a line of
  // its own and the cursor below them; all 25 rows and the line end after them scrolled the
  // first one away.
  if (GetParam().code == 0) {
    EXPECT_EQ(s->screen().Row(1).substr(0, 10), "Colour  9 ") << s->Dump();
    EXPECT_EQ(s->screen().Row(23), "Bottom row before the scroll." + std::string(50, ' ') + "#")
        << s->Dump();
    EXPECT_EQ(s->screen().Row(24), "Keys: 27") << s->Dump();
    // In the terminal's own colours, so that it reads like any other output on its theme.
    for (int y = 1; y <= 24; ++y)
      for (int x = 1; x <= 80; ++x)
        ASSERT_TRUE(s->screen().Foreground(x, y) == -1 && s->screen().Background(x, y) == -1 &&
                    !s->screen().Blink(x, y) && !s->screen().Bold(x, y))
            << "cell (" << x << ", " << y << ") has a colour of its own\n"
            << s->Dump();
    EXPECT_EQ(s->screen().CursorX(), 1);
    EXPECT_EQ(s->screen().CursorY(), 25);
  } else {
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(s->screen().Row(y), "") << s->Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, ProbeWayOutTest,
    ::testing::Values(WayOut{"Escape", [](PtySession& s) { s.Send(key::Esc); }, 0},
                      WayOut{"CtrlC", [](PtySession& s) { s.Send("\x03"); }, 128 + SIGINT},
                      WayOut{"Sigterm", [](PtySession& s) { s.Signal(SIGTERM); }, 128 + SIGTERM},
                      WayOut{"Sighup", [](PtySession& s) { s.Signal(SIGHUP); }, 128 + SIGHUP},
                      WayOut{"Sigquit", [](PtySession& s) { s.Signal(SIGQUIT); }, 128 + SIGQUIT}),
    [](const auto& info) { return std::string(info.param.name); });

// The type is named as it was given; one that holds escape sequences (a title, a clear, a
// colour) has them shown as their codes, never acted on.
TEST_F(ProbeTest, AnUnknownTerminalTypeIsNamedInOneLineWithWhatToDo) {
  const std::pair<std::string, std::string> types[] = {
      {"no-such-terminal", "no-such-terminal"},
      {"x\x1b]2;t\a\x1b[2J\x1b[31m", "x\\x1b]2;t\\x07\\x1b[2J\\x1b[31m"},
  };
  for (const auto& [term, named] : types) {
    auto s = Start(term);
    const auto end = s->WaitExit(Ms(3000));
    ASSERT_TRUE(end) << s->Dump();
    EXPECT_TRUE(end->exited && end->code == 1) << Describe(*end);
    const std::string line = "probe: cannot start: the terminal type \"" + named +
                             "\" (TERM) is not known here; try TERM=xterm-256color, or install "
                             "the terminal descriptions (the package ncurses-term)";
    std::string shown;
    for (int y = 1; y <= 3; ++y) {
      std::string row = s->screen().Row(y);
      if (y < 3 && !row.empty()) row.resize(80, ' ');
      shown += row;
    }
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(shown, line) << s->Dump();
    EXPECT_TRUE(SameModes(s->Modes(), s->InitialModes()));
  }
}

TEST_F(ProbeTest, EscdelaySetsHowLongALoneEscapeWaits) {
  struct Case {
    const char* escdelay;
    long at_least_ms, below_ms;
  };
  for (const Case& c : {Case{nullptr, 0, 250}, Case{"400", 380, 1500}}) {
    Launch l;
    l.program = E2E_PROBE_PATH;
    l.env = {{"TITSCR_PROBE_DUMP", DumpPath()}};
    if (c.escdelay) l.env.emplace_back("ESCDELAY", c.escdelay);
    l.cwd = dir_.string();
    std::filesystem::remove(DumpPath());
    PtySession s(l);
    ASSERT_TRUE(ShowsModel(s));
    const auto sent = Clock::now();
    s.Send(key::Esc);  // the probe ends on Escape
    const auto end = s.WaitExit(Ms(3000));
    ASSERT_TRUE(end) << s.Dump();
    const long took = std::chrono::duration_cast<Ms>(Clock::now() - sent).count();
    EXPECT_GE(took, c.at_least_ms) << (c.escdelay ? c.escdelay : "no ESCDELAY");
    EXPECT_LT(took, c.below_ms) << (c.escdelay ? c.escdelay : "no ESCDELAY");
  }
}

TEST_F(ProbeTest, TheNoticeForASmallWindowSaysWhatIsMissingAndInTmuxHowToGetARow) {
  const std::string tmux_hint = "In tmux, \"tmux set status off\" hides the status line.";
  struct Case {
    int cols, rows;
    bool tmux;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {80, 24, false, {"1 row is missing."}},
      {80, 24, true, {"1 row is missing.", tmux_hint}},
      {70, 22, true, {"10 columns and 3 rows are missing.", tmux_hint}},
      {79, 25, true, {"1 column is missing."}},
  };
  for (const Case& c : cases) {
    Launch l;
    l.program = E2E_PROBE_PATH;
    l.cols = c.cols;
    l.rows = c.rows;
    if (c.tmux) l.env = {{"TMUX", "/tmp/tmux-1000/default,1234,0"}};
    l.cwd = dir_.string();
    PtySession s(l);
    std::vector<std::string> want = {"Please make the window at least 80x25"};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    auto rows = [&] {
      std::vector<std::string> shown;
      for (int y = 1; y <= c.rows; ++y)
        if (!s.screen().Row(y).empty()) shown.push_back(s.screen().Row(y));
      return shown;
    };
    EXPECT_TRUE(s.WaitUntil([&] { return rows() == want; }, "the notice"))
        << c.cols << "x" << c.rows << (c.tmux ? " in tmux" : "");
    EXPECT_EQ(s.screen().Row(2), want[1]) << "the lines stand one under the other";
  }
}

TEST_F(ProbeTest, ClosingTheTerminalEndsTheProbeWithoutSpinning) {
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  s->Hangup();
  const auto end = s->WaitExit(Ms(3000));
  ASSERT_TRUE(end) << "the probe did not end once its terminal was closed";
  EXPECT_TRUE(end->exited) << Describe(*end);
  const double cpu_s = end->usage.ru_utime.tv_sec + end->usage.ru_utime.tv_usec / 1e6 +
                       end->usage.ru_stime.tv_sec + end->usage.ru_stime.tv_usec / 1e6;
  EXPECT_LT(cpu_s, 0.5);
}

TEST_F(ProbeTest, SmallWindowShowsANoticeKeepsKeysAndRepaintsWhenLargeAgain) {
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  s->Resize(60, 20);
  ASSERT_TRUE(s->WaitUntil(
      [&] {
        bool any = false;
        for (int y = 1; y <= 20; ++y) any = any || !s->screen().Row(y).empty();
        return any && !s->screen().Contains("Colour");
      },
      "a notice in place of the screen"));
  s->Send("x");
  s->Send(key::Left);
  s->Resize(80, 25);
  ASSERT_TRUE(ShowsModel(*s, 4));
  EXPECT_EQ(KeysShown(*s), "120 0 75");
}

TEST_F(ProbeTest, SuspendedWithCtrlZItComesBackWholeWithTheKeysTypedBefore) {
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  const std::size_t before = s->BytesWritten();
  // The keys wait in the terminal's queue when Ctrl-Z stops the probe. The harness's probe leads
  // a session of its own, so the kernel does not hold it stopped: it gives the terminal back and
  // takes it again at once, which is what a shell's "fg" leads to.
  s->Send("ab\x1a");
  // Leaving the alternate screen and entering it again blanks it: only a whole repaint shows the
  // model again.
  ASSERT_TRUE(ShowsModel(*s, 3));
  EXPECT_EQ(KeysShown(*s), "97 98");
  EXPECT_TRUE(s->screen().AltScreen());
  // The repaint may follow the keys' echo when the signal is seen after them.
  EXPECT_TRUE(s->WaitUntil([&] { return s->BytesWritten() - before > 2000; }, "a whole repaint"));
}

TEST_F(ProbeTest, StoppedAndContinuedItRepaintsAndKeepsTheKeysTypedMeanwhile) {
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  s->Signal(SIGSTOP);
  s->Send("c");
  s->Send(key::Up);
  s->Pump(Ms(100));
  const std::size_t stopped = s->BytesWritten();
  EXPECT_EQ(s->Pump(Ms(100)), 0u) << "a stopped probe writes nothing";
  s->Signal(SIGCONT);
  ASSERT_TRUE(ShowsModel(*s, 3));
  EXPECT_EQ(KeysShown(*s), "99 0 72");
  EXPECT_TRUE(s->WaitUntil([&] { return s->BytesWritten() - stopped > 2000; }, "a whole repaint"));
}

class ProbeCrashTest : public ProbeTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProbeCrashTest, ACrashSignalGivesTheTerminalBackAndKillsTheProbe) {
  // No core file from the signal.
  const rlimit no_core{0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &no_core), 0);
  auto s = Start();
  ASSERT_TRUE(ShowsModel(*s));
  ASSERT_TRUE(s->screen().AltScreen());
  s->Signal(GetParam());
  const auto end = s->WaitExit(Ms(3000));
  ASSERT_TRUE(end) << "the probe did not end; the screen:\n" << s->Dump();
  EXPECT_FALSE(end->exited) << Describe(*end);
  EXPECT_EQ(end->signal, GetParam()) << Describe(*end);
  EXPECT_TRUE(GaveTheTerminalBack(*s));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProbeCrashTest, ::testing::Values(SIGSEGV, SIGABRT, SIGBUS),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace e2e
