// The title screen on the real terminal: the blinking red frame, the texts in colour, the white
// prompt, and the key that ends it.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "pty_session.h"

namespace e2e {
namespace {

TEST(TitleScreen, ShowsTheFrameAndTextsAndAKeyClearsIt) {
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  l.env = {{"TITSCR_SEED", "7"}};
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  const EmulatedScreen& sc = s.screen();
  // One update may reach the terminal in several reads: wait until the whole frame is there.
  const auto frame_drawn = [&] {
    for (int y = 2; y <= 24; y += 2)
      if (sc.Glyph(1, y) != U'*' || sc.Glyph(80, y) != U'*') return false;
    for (int x = 1; x <= 79; x += 2)
      if (sc.Glyph(x, 1) != U'*' || sc.Glyph(x, 25) != U'*') return false;
    return true;
  };
  ASSERT_TRUE(s.WaitUntil(frame_drawn, "the whole frame")) << s.Dump();

  // The frame after its scroll: side stars on even rows, top and bottom rows on odd columns.
  for (int y = 2; y <= 24; y += 2) {
    for (int x : {1, 80}) {
      EXPECT_EQ(sc.Glyph(x, y), U'*') << x << "," << y << "\n" << s.Dump();
      EXPECT_EQ(sc.Foreground(x, y), 4) << x << "," << y;
      EXPECT_TRUE(sc.Blink(x, y)) << x << "," << y;
    }
  }
  for (int x = 1; x <= 79; x += 2) {
    for (int y : {1, 25}) {
      EXPECT_EQ(sc.Glyph(x, y), U'*') << x << "," << y;
      EXPECT_EQ(sc.Foreground(x, y), 4) << x << "," << y;
      EXPECT_TRUE(sc.Blink(x, y)) << x << "," << y;
    }
  }

  // The title and the version in a colour other than black; the prompt in white at (50, 23).
  EXPECT_EQ(sc.Row(3).substr(34, 11), "Blathermill");
  EXPECT_EQ(sc.Row(10).substr(34, 11), "Version 1.1");
  for (auto [x, y] : {std::pair{35, 3}, {35, 10}, {26, 7}}) {
    const int fg = sc.Foreground(x, y);
    EXPECT_GE(fg, 1) << x << "," << y;
    EXPECT_LE(fg, 15) << x << "," << y;
    EXPECT_FALSE(sc.Blink(x, y));
  }
  EXPECT_EQ(sc.Row(23).substr(49, 25), "Press any key to continue");
  for (int x = 50; x < 50 + 25; ++x) {
    if (sc.Glyph(x, 23) != U' ') {
      EXPECT_EQ(sc.Foreground(x, 23), 15) << x;
    }
  }

  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Choose one of the following:"));
  // The rest of the update may still be on its way: wait for the frame to go.
  EXPECT_TRUE(s.WaitUntil([&] { return !sc.Contains("*"); }, "the frame cleared"));
  EXPECT_FALSE(sc.Contains("Press any key to continue"));
  s.Send("14\r");
  const auto status = s.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
}

// A program in the terminal maps none of the window's libraries (SDL and the forty-odd behind
// it took some 5 MB), and stays within its 8 MB.
TEST(TitleScreen, InTheTerminalNoneOfTheWindowsLibrariesIsLoaded) {
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  const std::string proc = "/proc/" + std::to_string(s.pid());
  std::ifstream maps(proc + "/maps");
  int mapped = 0;
  std::string window_libraries;
  for (std::string line; std::getline(maps, line); ++mapped)
    if (line.find("libSDL2") != std::string::npos || line.find("libX11") != std::string::npos)
      window_libraries += line + "\n";
  EXPECT_GT(mapped, 0);
  EXPECT_EQ(window_libraries, "");
  std::ifstream status(proc + "/status");
  double peak_mb = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak_mb = std::atof(line.c_str() + 6) / 1024;
  EXPECT_GT(peak_mb, 0);
  EXPECT_LE(peak_mb, 8) << "MB at the title";
}

}  // namespace
}  // namespace e2e
