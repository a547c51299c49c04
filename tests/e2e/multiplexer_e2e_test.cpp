// The title inside a real tmux and a real GNU screen, on a terminal with a light theme and one
// with a dark theme: every cell of the screen shows black behind it on the terminal around the
// multiplexer, and where the program can know that erasing leaves black, the first frame costs
// erases instead of every blank.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <string>

#include "pty_session.h"
#include "support/scratch_folder.h"

namespace e2e {
namespace {

struct Case {
  const char* multiplexer;  // "tmux" or "screen"
  const char* term;         // the type the multiplexer tells the program
  bool answers;             // the terminal around it answers the background query
  bool light;               // ...with white: a light theme
  const char* colorfgbg;    // COLORFGBG, or null
  bool cheap;               // the first frame should cost no more than a plain terminal's
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.multiplexer << " TERM=" << c.term
      << (c.answers ? (c.light ? " light answer" : " dark answer") : " no answer")
      << " COLORFGBG=" << (c.colorfgbg ? c.colorfgbg : "(unset)");
}

class MultiplexerTest : public testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    session_.reset();
    // A multiplexer's server outlives its client.
    if (std::string(GetParam().multiplexer) == "tmux") {
      (void)std::system(("tmux -S '" + dir_ / "tmux.sock" + "' kill-server 2>/dev/null").c_str());
    } else {
      (void)std::system(
          ("SCREENDIR='" + dir_ / "screens" + "' screen -S titlecheck -X quit >/dev/null 2>&1")
              .c_str());
    }
  }

  // Starts the multiplexer in the emulator with the title program in it; with `stay`, its window
  // stays open once the program has ended, showing what it left.
  PtySession& Start(const Case& c, bool stay = false) {
    Launch l;
    l.cwd = dir_.dir().string();
    l.answers_background = c.answers;
    l.light_background = c.light;
    l.env = {{"TITSCR_TRACE", dir_ / "trace.txt"}};
    if (c.colorfgbg) l.env.emplace_back("COLORFGBG", c.colorfgbg);
    if (std::string(c.multiplexer) == "tmux") {
      // tmux starts the program through a shell: the user's own from the system's list where
      // SHELL is not set, which for a system account (a package build's) refuses to run it.
      dir_.Write("tmux.conf", std::string("set -g status off\nset -g default-shell /bin/sh\n") +
                                  "set -g default-terminal " + c.term + "\n");
      l.program = "/usr/bin/tmux";
      l.args = {"-f", dir_ / "tmux.conf", "-S", dir_ / "tmux.sock", "new-session", "-x", "80", "-y",
                "25"};
    } else {
      dir_.Write("screenrc", std::string("startup_message off\nterm ") + c.term + "\n");
      std::filesystem::create_directory(dir_ / "screens");
      std::filesystem::permissions(dir_ / "screens", std::filesystem::perms::owner_all);
      l.env.emplace_back("SCREENDIR", dir_ / "screens");
      l.program = "/usr/bin/screen";
      l.args = {"-c", dir_ / "screenrc", "-S", "titlecheck"};
    }
    if (stay) {
      l.args.insert(l.args.end(),
                    {"/bin/sh", "-c",
                     std::string("'") + E2E_BLATHERMILL_PATH + "'; echo ENDED; exec sleep 600"});
    } else {
      l.args.push_back(E2E_BLATHERMILL_PATH);
    }
    session_ = std::make_unique<PtySession>(l);
    return *session_;
  }

  // The bytes of the program's first frame, the start-up queries included, from its trace.
  std::size_t FirstFrameBytes() {
    std::ifstream in(dir_ / "trace.txt");
    const std::regex sent(R"(\d+\.\d{3} sent (\d+) .*)");
    std::size_t total = 0;
    int frames = 0;
    for (std::string line; frames < 2 && std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, sent)) continue;
      total += std::stoul(m[1]);
      ++frames;
    }
    return frames == 2 ? total : 0;
  }

  support::ScratchFolder dir_;
  std::unique_ptr<PtySession> session_;
};

TEST_P(MultiplexerTest, TheTitleStandsOnBlackAndCostsErasesWhereThatIsKnownToBeRight) {
  const Case c = GetParam();
  PtySession& s = Start(c);
  ASSERT_TRUE(s.WaitForText("Press any key to continue", Ms(10000)));
  // Until the multiplexer has passed the whole frame on.
  while (s.Pump(Ms(200)) > 0) {
  }
  const EmulatedScreen& e = s.screen();
  // Black is black, or the terminal's own default background where that is dark; inside GNU
  // screen a terminal that says nothing is taken as dark (the emulator's is).
  const bool dark_theme = c.answers     ? !c.light
                          : c.colorfgbg ? std::string(c.colorfgbg) == "15;0"
                                        : std::string(c.multiplexer) == "screen";
  int wrong = 0;
  std::string first;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const EmulatedScreen::Shade bg = e.ShadeOf(x, y, true);
      const bool black = bg.is_default ? dark_theme : bg.r + bg.g + bg.b == 0;
      if (black) continue;
      if (++wrong == 1)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " +
                (bg.is_default ? "default" : "index " + std::to_string(bg.index));
    }
  EXPECT_EQ(wrong, 0) << "cells not on black, the first " << first << "\n" << e.Dump();
  const std::size_t bytes = FirstFrameBytes();
  ASSERT_GT(bytes, 0u) << "no frame in the trace";
  // A plain xterm's first frame is some 860 bytes; writing every blank costs over 2,500.
  if (c.cheap) {
    EXPECT_LE(bytes, 1000u);
  }
}

// The end inside GNU screen, whose alternate screen is off by default: the program's own screen
// leaves no black behind on a light theme, and the farewell stands in the terminal's colours.
using MultiplexerEnd = MultiplexerTest;

TEST_P(MultiplexerEnd, TheLastScreenGoesAndTheFarewellStandsInTheTerminalsOwnColours) {
  const Case c = GetParam();
  PtySession& s = Start(c, true);
  ASSERT_TRUE(s.WaitForText("Press any key to continue", Ms(10000)));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Your Choice:"));
  s.Send("14\r");
  ASSERT_TRUE(s.WaitForText("ENDED"));
  while (s.Pump(Ms(200)) > 0) {
  }
  const EmulatedScreen& e = s.screen();
  int coloured = 0;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) coloured += e.ShadeOf(x, y, true).is_default ? 0 : 1;
  EXPECT_EQ(coloured, 0) << "cells on a background of the program's\n" << e.Dump();
  // The farewell as output, where the cursor was left, the wrapper's line after it.
  int ended = 0;
  for (int y = 1; y <= 25; ++y)
    if (e.Row(y) == "ENDED") ended = y;
  ASSERT_GT(ended, 2) << e.Dump();
  EXPECT_EQ(e.Row(ended - 2), "I hope you enjoyed the program.") << e.Dump();
  EXPECT_EQ(e.Row(ended - 1), "Have a nice life.") << e.Dump();
  for (int y = 1; y < ended - 2; ++y) EXPECT_EQ(e.Row(y), "") << "row " << y << "\n" << e.Dump();
}

INSTANTIATE_TEST_SUITE_P(Themes, MultiplexerEnd,
                         testing::Values(Case{"screen", "screen", true, true, nullptr, false},
                                         Case{"screen", "screen", false, false, "0;15", false}),
                         [](const auto& info) {
                           return std::string(info.param.answers ? "ScreenLight"
                                                                 : "ScreenSilentSaysLight");
                         });

INSTANTIATE_TEST_SUITE_P(
    Themes, MultiplexerTest,
    testing::Values(
        // tmux 3.3a never answers the background query, but erases in the pen's colour.
        Case{"tmux", "tmux-256color", true, true, nullptr, true},
        Case{"tmux", "tmux-256color", true, false, nullptr, true},
        Case{"tmux", "screen", true, true, "15;0", true},
        // GNU screen passes the query on and erases in the terminal's default background.
        Case{"screen", "screen", true, false, nullptr, true},
        Case{"screen", "screen", true, true, nullptr, false},
        Case{"screen", "screen", true, true, "15;0", false},
        Case{"screen", "screen", false, false, "15;0", true},
        Case{"screen", "screen", false, false, "0;15", false},
        Case{"screen", "screen", false, false, nullptr, true}),
    [](const auto& info) {
      const Case& c = info.param;
      std::string name = std::string(c.multiplexer) + (c.term[0] == 't' ? "Tmux256" : "Screen") +
                         (c.answers ? (c.light ? "Light" : "Dark") : "Silent");
      if (c.colorfgbg) name += std::string(c.colorfgbg) == "15;0" ? "SaysDark" : "SaysLight";
      return name;
    });

}  // namespace
}  // namespace e2e
