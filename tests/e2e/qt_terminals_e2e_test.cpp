// The probe's colours and wall of full blocks in qterminal and cool-retro-term, the two terminals
// built on Konsole's emulation, each on an X display of its own and started as a desktop starts
// them (nothing from outside but DISPLAY, HOME, PATH and LANG), so that the program meets the
// environment they give their shell and the answers they give themselves. A screenshot shows
// each colour as the PC's own value, as a background and as a foreground, and no seam between
// the rows of the wall. cool-retro-term draws through OpenGL (Mesa's software renderer on Xvfb)
// and gets a profile without any of its effects, so that its pixels are the colours it was sent.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "program_folder.h"
#include "x_display.h"

namespace e2e {
namespace {

constexpr unsigned kPc[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                              0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                              0xff5555, 0xff55ff, 0xffff55, 0xffffff};
constexpr int kCyan = 3;

// A terminal of the kind to start, and how the program is started in it.
struct Case {
  const char* name;
  bool cool_retro_term;  // else qterminal
  // COLORTERM dropped before the program starts, as over ssh, which takes TERM along and leaves
  // COLORTERM behind: the terminal must then be asked who it is.
  bool as_over_ssh;
  const char* term;  // the TERM the terminal gives its shell
  // How far from the PC's value a colour may show: cool-retro-term's shaders round a little.
  int slack;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Writes `text` to `path`, with `mode`.
void WriteFile(const std::filesystem::path& path, const std::string& text, int mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
}

// qterminal's settings: one tab without a bar, no menu, scroll bar or margin, a window large
// enough for 80x25 cells of DejaVu Sans Mono.
void SetUpQterminal(const std::filesystem::path& home) {
  WriteFile(home / ".config/qterminal.org/qterminal.ini",
            "[General]\nHideTabBarWithOneTab=true\nMenuVisible=false\nScrollbarPosition=0\n"
            "TerminalMargin=0\nTerminalTransparency=0\nfontFamily=DejaVu Sans Mono\n"
            "fontSize=14\nversion=1.2.0\n\n[MainWindow]\nApplicationTransparency=0\n"
            "size=@Size(1000 700)\npos=@Point(0 0)\n");
}

// cool-retro-term's settings, which it keeps in QML's local storage (an SQLite database named
// after the MD5 of "coolretroterm1"): a window large enough for 80x25 cells of the PC's own font
// and a profile that shows every colour as it comes, without noise, glow, curvature, burn-in,
// bloom, flicker, jitter or a frame.
void SetUpCoolRetroTerm(const std::filesystem::path& home) {
  const auto folder =
      home / ".local/share/cool-retro-term/cool-retro-term/QML/OfflineStorage/Databases";
  const std::string db = "27e743fe85b8912a46804fed99e8a9ab";
  WriteFile(folder / (db + ".ini"),
            "[General]\nDescription=StorageDatabase\nDriver=QSQLITE\nEstimatedSize=100000\n"
            "Name=coolretroterm1\nVersion=1.0\n");
  const std::string settings =
      R"({"fps":20,"x":0,"y":0,"width":1000,"height":700,"windowScaling":1,)"
      R"("showTerminalSize":false,"fontScaling":1,)"
      R"("fontNames":["IBM_DOS","IBM_DOS","IBM_DOS"],"showMenubar":false,)"
      R"("bloomQuality":0.5,"burnInQuality":0.5,"useCustomCommand":false,"customCommand":""})";
  const std::string profile =
      R"({"backgroundColor":"#000000","fontColor":"#ffffff","flickering":0,)"
      R"("horizontalSync":0,"staticNoise":0,"chromaColor":1,"saturationColor":0,)"
      R"("screenCurvature":0,"glowingLine":0,"burnIn":0,"bloom":0,"rasterization":0,)"
      R"("jitter":0,"rbgShift":0,"brightness":0.5,"contrast":1,"ambientLight":0,)"
      R"("windowOpacity":1,"fontName":"IBM_DOS","fontWidth":1,"margin":0,)"
      R"("blinkingCursor":false,"frameMargin":0})";
  const std::string sql =
      "CREATE TABLE settings(setting TEXT UNIQUE, value TEXT);"
      "INSERT INTO settings VALUES('_CURRENT_SETTINGS','" +
      settings + "');INSERT INTO settings VALUES('_CURRENT_PROFILE','" + profile +
      "');INSERT INTO settings VALUES('_CUSTOM_PROFILES','[]');";
  WriteFile(folder / "settings.sql", sql);
  const std::string command = "sqlite3 '" + (folder / (db + ".sqlite")).string() + "' < '" +
                              (folder / "settings.sql").string() + "'";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("cannot write cool-retro-term's settings (package sqlite3)");
}

// Where the wall of blocks stands in a screenshot, and the size of a cell by it.
struct Wall {
  int left = 0, top = 0, right = -1, bottom = -1;
  double cell_w() const { return (right - left + 1) / 20.0; }
  double cell_h() const { return (bottom - top + 1) / 3.0; }
};

// The box around every pixel within `slack` of `colour`.
Wall FindWall(const Shot& shot, const Rgb& colour, int slack) {
  Wall w{shot.width, shot.height, -1, -1};
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if (Off(shot.at(x, y), colour) <= slack) {
        w.left = std::min(w.left, x), w.right = std::max(w.right, x);
        w.top = std::min(w.top, y), w.bottom = std::max(w.bottom, y);
      }
  return w;
}

// The most common colour in cell (x, y), away from its edges; with `glyph`, the most common but
// black, the colour a glyph is drawn in whatever part of the cell the font draws it.
Rgb CellShade(const Shot& shot, const Wall& wall, int x, int y, bool glyph) {
  std::map<Rgb, int> count;
  const double w = wall.cell_w(), h = wall.cell_h();
  for (int py = static_cast<int>(wall.top + (y - 1 + 0.1) * h);
       py < static_cast<int>(wall.top + (y - 1 + 0.9) * h); ++py)
    for (int px = static_cast<int>(wall.left + (x - 1 + 0.2) * w);
         px < static_cast<int>(wall.left + (x - 1 + 0.8) * w); ++px)
      ++count[shot.at(px, py)];
  Rgb best;
  int most = 0;
  for (const auto& [colour, n] : count)
    if (n > most && !(glyph && Off(colour, Rgb{}) <= 8)) best = colour, most = n;
  return best;
}

// What a screenshot of the probe's blocks shows wrong, colours `slack` off allowed: no wall of
// twenty cells by three rows in the PC's cyan, pixel rows of it not wholly cyan (a seam), a
// colour not the PC's own as a block or as a half block; "" when nothing.
std::string WhatIsWrong(const Shot& shot, int slack) {
  const Rgb cyan = FromHex(kPc[kCyan]);
  const Wall wall = FindWall(shot, cyan, slack);
  if (wall.right - wall.left + 1 < 20 * 8 || wall.bottom - wall.top + 1 < 3 * 16)
    return "no wall of 20x3 cells in the PC's cyan, only " +
           std::to_string(std::max(0, wall.right - wall.left + 1)) + "x" +
           std::to_string(std::max(0, wall.bottom - wall.top + 1)) + " pixels";
  std::ostringstream out;
  for (int y = wall.top; y <= wall.bottom; ++y) {
    int gaps = 0;
    for (int px = wall.left; px <= wall.right; ++px)
      gaps += Off(shot.at(px, y), cyan) <= slack ? 0 : 1;
    if (gaps > 0) out << "pixel row " << y - wall.top << " of the wall: " << gaps << " not cyan\n";
  }
  for (int pc = 1; pc < 16; ++pc) {
    if (pc == kCyan) continue;
    const Rgb want = FromHex(kPc[pc]);
    const Rgb block = CellShade(shot, wall, 2 * pc - 1, 5, false);
    const Rgb half = CellShade(shot, wall, 2 * pc - 1, 7, true);
    if (Off(block, want) > slack)
      out << "colour " << pc << " as a block shows " << block << ", not " << want << "\n";
    if (Off(half, want) > slack)
      out << "colour " << pc << " as a half block shows " << half << ", not " << want << "\n";
  }
  return out.str();
}

class RealTerminalTest : public InProgramFolder<testing::TestWithParam<Case>> {};

TEST_P(RealTerminalTest, ShowsThePcsColoursAndAWallWithoutSeams) {
  const Case& c = GetParam();
  const auto home = dir_ / "home";
  std::filesystem::create_directories(home);
  const auto env_file = dir_ / "env.txt", trace = dir_ / "trace.txt";
  // What the terminal gives its shell, kept for the failure message, then the probe.
  WriteFile(dir_ / "run.sh",
            "#!/bin/sh\nenv > '" + env_file.string() + "'\n" +
                (c.as_over_ssh ? "unset COLORTERM\n" : "") + "TITSCR_TRACE='" + trace.string() +
                "' TITSCR_PROBE_BLOCKS=1 exec '" PROBE_PATH "'\n",
            0755);
  std::unique_ptr<XDisplay> x;
  Child terminal;
  try {
    x = std::make_unique<XDisplay>();
    if (c.cool_retro_term) {
      SetUpCoolRetroTerm(home);
    } else {
      SetUpQterminal(home);
    }
    terminal = Child(
        {c.cool_retro_term ? "cool-retro-term" : "qterminal", "-e", (dir_ / "run.sh").string()}, {},
        {{"DISPLAY", x->name()},
         {"HOME", home.string()},
         {"PATH", "/usr/bin:/bin"},
         {"LANG", "C.UTF-8"}},
        true);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  // What the screen shows wrong, read again until nothing or the time is up: the terminal may
  // still be starting or drawing.
  std::string wrong;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    wrong = WhatIsWrong(x->Screenshot(), c.slack);
  } while (!wrong.empty() && std::chrono::steady_clock::now() < until);
  const std::string said = support::ReadBytes(env_file.string());
  const std::string traced = support::ReadBytes(trace.string());
  EXPECT_EQ(wrong, "") << "the terminal's environment:\n" << said << "the trace:\n" << traced;
  EXPECT_NE(said.find(std::string("\nTERM=") + c.term + "\n"), std::string::npos)
      << "not TERM=" << c.term << ":\n"
      << said;
  if (c.as_over_ssh) {
    EXPECT_NE(traced.find("answer-identity 0;115;0: sixteen colours"), std::string::npos) << traced;
  }
}

INSTANTIATE_TEST_SUITE_P(
    QtTerminals, RealTerminalTest,
    testing::Values(Case{"qterminal", false, false, "xterm-256color", 0},
                    // cool-retro-term says TERM=xterm, whose entry says eight colours.
                    Case{"coolRetroTerm", true, false, "xterm", 3},
                    Case{"coolRetroTermOverSsh", true, true, "xterm", 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
