// Both programs as a page in Debian's chromium, driven headless through playwright-core
// (tests/web/drive.mjs) against the page's folder served on 127.0.0.1: the canvas read cell by
// cell against the screen model that the same keys and seed give on the headless backend; lists
// saved and loaded across a reload, exported byte for byte as the native program saves them; a tab
// closed with unsaved lists or mid-turn losing nothing; a turn played with the on-screen keys in a
// phone's touch emulation; the page loading and playing offline; imports that are no plain name or
// no data file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game.h"
#include "headless.h"
#include "journal.h"
#include "lists.h"
#include "menu.h"
#include "pcfont.h"
#include "picture.h"
#include "raster.h"
#include "resume.h"
#include "support/scratch_folder.h"
#include "tape.h"

namespace {

namespace hl = titscr::headless;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The steps that take the game from the page's start to its first move: the title's key (the
// title takes no key typed while it goes), two players, Ann and Bob, the roll-off's two dice, its
// announcement and the first turn's dice stopped, each given time to spin as a person would.
constexpr std::string_view kGameToFirstMove = R"(
  {"press": "k"}, {"wait": 1000}, {"type": "2"}, {"press": "Enter"},
  {"type": "Ann"}, {"press": "Enter"}, {"type": "Bob"}, {"press": "Enter"},
  {"wait": 400}, {"press": "Space"}, {"wait": 400}, {"press": "Space"},
  {"wait": 400}, {"press": "Space"}, {"wait": 400}, {"press": "Space"}, {"settle": true})";
// The same keys for the headless game: the title's key, then the rest once it has gone.
constexpr std::string_view kGameKeys = "2\rAnn\rBob\r    ";

class PageE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const titscr::Result<titscr::PcFont> font = titscr::LoadPcFont();
    ASSERT_TRUE(font) << font.why();
    font_ = *font;
    ASSERT_TRUE(std::filesystem::exists(std::string(E2E_WEB_SITE) + "/index.html"))
        << "no page in " << E2E_WEB_SITE << ": scripts/web-build.sh builds it";
    std::filesystem::create_directories(native_);
    // The game's board, where the headless game finds it first.
    std::filesystem::copy_file(std::string(E2E_DATA_DIR) + "/board.dat", native_ + "/board.dat");
  }

  // Plays `steps` (JSON objects, comma-separated) in one browser profile kept for the test, as
  // drive.mjs takes them, `touch` in a phone's viewport with touch; what it printed, and whether
  // every step went through.
  bool Drive(std::string_view steps, std::string& said, bool touch = false) {
    const std::string script = folder_ / "script.json";
    folder_.Write("script.json", "{\"site\": \"" + std::string(E2E_WEB_SITE) + "\", \"out\": \"" +
                                     folder_.dir().string() + "\", \"profile\": \"" + profile_ +
                                     "\", \"touch\": " + (touch ? "true" : "false") +
                                     ", \"steps\": [" + std::string(steps) + "]}");
    const std::string command =
        std::string(E2E_NODE) + " " + E2E_WEB_DRIVER + " " + script + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    said.clear();
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // The canvas's picture that the step {"picture": name} wrote.
  e2e::Picture Picture(const std::string& name) {
    const std::string b = Slurp(folder_ / name);
    e2e::Picture pic;
    const std::size_t line = b.find('\n');
    if (line == std::string::npos || std::sscanf(b.c_str(), "RGBA %d %d", &pic.w, &pic.h) != 2)
      return {};
    const std::size_t want = static_cast<std::size_t>(pic.w) * static_cast<std::size_t>(pic.h);
    if (b.size() != line + 1 + want * 4) return {};
    for (std::size_t i = 0; i < want; ++i) {
      const auto c = [&](int k) {
        return static_cast<uint32_t>(static_cast<uint8_t>(b[line + 1 + i * 4 + k]));
      };
      pic.px.push_back(c(0) << 16 | c(1) << 8 | c(2));
    }
    return pic;
  }

  // Runs `program` on the headless backend in the native folder, seed 42, a key at the title and
  // `keys` after it (and `then` later still): the model it leaves.
  titscr::Screen Headless(const std::function<void()>& program, std::string_view keys,
                          std::string_view then = {}) {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(native_);
    setenv("TITSCR_SEED", "42", 1);
    setenv("XDG_STATE_HOME", (native_ + "/.state").c_str(), 1);
    hl::Start();
    hl::KeysAt(100, "k");
    hl::KeysAt(5000, keys);
    if (!then.empty()) hl::KeysAt(9000, then);
    hl::RunProgram(program);
    unsetenv("TITSCR_SEED");
    unsetenv("XDG_STATE_HOME");
    std::filesystem::current_path(old);
    return hl::Model();
  }

  // The sample data file in the native folder, as the page's first visit puts it in its own.
  void GiveSample() {
    std::filesystem::copy_file(std::string(E2E_DATA_DIR) + "/SAMPLE.BMD", native_ + "/SAMPLE.BMD",
                               std::filesystem::copy_options::overwrite_existing);
  }

  support::ScratchFolder folder_;
  const std::string profile_ = folder_ / "profile";
  const std::string native_ = folder_ / "native";
  titscr::PcFont font_;
};

TEST_F(PageE2e, TheGameShowsItsModelCellForCellAndAnAlteredCellIsNamed) {
  std::string said;
  ASSERT_TRUE(Drive(std::string(R"({"open": "?program=gobrikboard&seed=42"},)") +
                        std::string(kGameToFirstMove) + R"(, {"picture": "game.rgba"})",
                    said))
      << said;
  titscr::Screen model = Headless(gobrik::Game, kGameKeys);
  ASSERT_NE(hl::Dump().find("Move"), std::string::npos) << hl::Dump();
  const e2e::Picture pic = Picture("game.rgba");
  EXPECT_EQ(e2e::Mismatches(pic, model, font_), "") << hl::Dump();

  // A cell of the model changed is the one cell reported, by place, byte and colour.
  titscr::Screen altered = model;
  altered.MoveTo(70, 20);
  altered.SetAttr(titscr::LightRed);
  altered.PutGlyph('#');
  altered.MoveTo(model.x(), model.y());
  EXPECT_EQ(e2e::Mismatches(pic, altered, font_), "1 cells differ: (70,20) byte 35 colour 12;");
}

// Whether cell (x, y) of `pic` shows the model's cell in `phase`.
bool ShowsIn(const e2e::Picture& pic, const titscr::Screen& model, int x, int y,
             titscr::Phase phase, const titscr::PcFont& font) {
  uint32_t want[titscr::kCellWidth * titscr::kCellHeight];
  titscr::RasteriseCell(model.at(x, y), model.x() == x && model.y() == y, phase, font, want,
                        titscr::kCellWidth);
  for (int gy = 0; gy < titscr::kCellHeight; ++gy)
    for (int gx = 0; gx < titscr::kCellWidth; ++gx)
      if (pic.px[static_cast<std::size_t>(((y - 1) * titscr::kCellHeight + gy) * pic.w +
                                          (x - 1) * titscr::kCellWidth + gx)] !=
          (want[gy * titscr::kCellWidth + gx] & 0xFFFFFF))
        return false;
  return true;
}

// The blink as a person sees it, the page playing it by itself over the canvas: every screenshot
// of the screen is the model in the window's phases, cell for cell, the pellets all in the same
// phase at a time; and the cursor turns twice as often as the text, as one clock turns both, so
// that each pair of their phases is seen.
TEST_F(PageE2e, TheBlinkIsSeenInTheWindowsPhasesThePelletsInStep) {
  constexpr int kShots = 32;  // about two cycles, each pair of phases lasting a few shots
  std::string said;
  ASSERT_TRUE(Drive(std::string(R"({"open": "?program=gobrikboard&seed=42"},)") +
                        std::string(kGameToFirstMove) + R"(, {"shots": )" + std::to_string(kShots) +
                        R"(, "name": "shot"})",
                    said))
      << said;
  const titscr::Screen model = Headless(gobrik::Game, kGameKeys);
  std::vector<std::pair<int, int>> pellets;
  for (int y = 1; y <= model.rows(); ++y)
    for (int x = 1; x <= titscr::Screen::kCols; ++x)
      if ((model.at(x, y).attr & titscr::Blink) && !(x == model.x() && y == model.y()))
        pellets.emplace_back(x, y);
  ASSERT_FALSE(pellets.empty()) << hl::Dump();
  bool seen[2][2] = {};  // [text shown][cursor shown]
  for (int i = 0; i < kShots; ++i) {
    const e2e::Picture pic = Picture("shot" + std::to_string(i));
    ASSERT_EQ(e2e::Mismatches(pic, model, font_), "") << "shot " << i;
    const bool text = ShowsIn(pic, model, pellets[0].first, pellets[0].second, {true, true}, font_);
    for (const auto& [x, y] : pellets)
      EXPECT_EQ(ShowsIn(pic, model, x, y, {true, true}, font_), text)
          << "shot " << i << ": the pellet at " << x << "," << y << " out of step";
    const bool under = ShowsIn(pic, model, model.x(), model.y(), {true, true}, font_) ||
                       ShowsIn(pic, model, model.x(), model.y(), {false, true}, font_);
    seen[text][under] = true;
  }
  for (bool text : {true, false})
    for (bool under : {true, false})
      EXPECT_TRUE(seen[text][under])
          << "never seen: text shown " << text << ", cursor shown " << under;
}

TEST_F(PageE2e, BlathermillShowsItsModelAfterLoadingTheSample) {
  GiveSample();
  std::string said;
  ASSERT_TRUE(Drive(R"({"open": "?program=blathermill&seed=42"}, {"press": "k"}, {"wait": 1000},
                       {"type": "10"}, {"press": "Enter"}, {"type": "SAMPLE"}, {"press": "Enter"},
                       {"settle": true}, {"picture": "mill.rgba"})",
                    said))
      << said;
  blathermill::State g;
  const titscr::Screen model = Headless([&] { blathermill::Menu(g); }, "10\rSAMPLE\r");
  EXPECT_EQ(e2e::Mismatches(Picture("mill.rgba"), model, font_), "") << hl::Dump();
}

// Lists saved, the page reloaded, loaded again and saved under another name: both files as the
// native program saves the same lists, byte for byte.
TEST_F(PageE2e, SavedListsComeBackAfterAReloadAndExportAsTheNativeSave) {
  GiveSample();
  std::string said;
  ASSERT_TRUE(Drive(R"({"open": "?program=blathermill"}, {"press": "k"}, {"wait": 1000},
                       {"type": "10"}, {"press": "Enter"}, {"type": "SAMPLE"}, {"press": "Enter"},
                       {"settle": true}, {"press": "Enter"}, {"settle": true},
                       {"type": "8"}, {"press": "Enter"}, {"type": "MINE"}, {"press": "Enter"},
                       {"settle": true}, {"reload": true}, {"press": "k"}, {"wait": 1000},
                       {"type": "10"}, {"press": "Enter"}, {"type": "mine"}, {"press": "Enter"},
                       {"settle": true}, {"press": "Enter"}, {"settle": true},
                       {"type": "8"}, {"press": "Enter"}, {"type": "AGAIN"}, {"press": "Enter"},
                       {"settle": true}, {"export": "MINE.BMD", "to": ")" +
                        folder_ / "MINE.BMD" + R"("}, {"export": "AGAIN.BMD", "to": ")" +
                        folder_ / "AGAIN.BMD" + R"("})",
                    said))
      << said;
  blathermill::State g;
  Headless([&] { blathermill::Menu(g); }, "10\rSAMPLE\r\r8\rMINE\r");
  const std::string native = Slurp(native_ + "/MINE.BMD");
  ASSERT_GT(native.size(), 550u) << hl::Dump();
  EXPECT_EQ(Slurp(folder_ / "MINE.BMD"), native);
  EXPECT_EQ(Slurp(folder_ / "AGAIN.BMD"), native);
}

// Unsaved lists and the tab closed: the recovery file is there on the next visit.
TEST_F(PageE2e, ClosingTheTabWithUnsavedListsKeepsThemInTheRecoveryFile) {
  std::string said;
  ASSERT_TRUE(Drive(R"({"open": "?program=blathermill"}, {"press": "k"}, {"wait": 1000},
                       {"type": "1"}, {"press": "Enter"}, {"type": "5"}, {"press": "Enter"},
                       {"type": "Tom"}, {"press": "Enter"}, {"type": "0"}, {"press": "Enter"},
                       {"settle": true}, {"close": true},
                       {"open": "?program=blathermill"},
                       {"export": "BLATHERMILL-RECOVERED.BMD", "to": ")" +
                        folder_ / "kept.BMD" + R"("})",
                    said))
      << said;
  std::string expected;
  for (int n = 1; n <= 550; ++n)
    expected += (n == 5 ? std::string("Tom") : std::string(1, '\0')) + "\r\n";
  EXPECT_EQ(Slurp(folder_ / "kept.BMD"), expected);
}

// A game's tab closed mid-turn and the page opened again: the page offers the game, which goes
// on from the start of the interrupted turn (its dice spinning) and plays on as the native game
// kept by a hang-up at the same point goes on; the page kept the same game in its journal.
TEST_F(PageE2e, AGameClosedMidTurnIsOfferedAndGoesOnFromThatTurn) {
  std::string said;
  ASSERT_TRUE(Drive(std::string(R"({"open": "?program=gobrikboard&seed=42"},)") +
                        std::string(kGameToFirstMove) + R"(, {"close": true},
                       {"open": "?program=gobrikboard", "running": false},
                       {"waitFor": "!document.getElementById('resume-offer').hidden"},
                       {"export": "gobrikboard-0001.journal", "to": ")" +
                        folder_ / "page.journal" + R"("},
                       {"click": "#resume"}, {"wait": 800}, {"picture": "spin.rgba"},
                       {"press": "Space"}, {"wait": 400}, {"press": "Space"}, {"settle": true},
                       {"picture": "move.rgba"})",
                    said))
      << said;
  EXPECT_TRUE(e2e::ShowsText(Picture("spin.rgba"), font_, 55, 16, "Press key to stop dice"));

  // The native game, kept by the hang-up at its first move, taken up from its journal by the
  // game's own code and its dice stopped with the same two keys.
  Headless(gobrik::Game, kGameKeys);
  const std::string journal = native_ + "/.state/titscr/gobrikboard-0001.journal";
  const auto native = gobrik::ParseJournal(Slurp(journal));
  const auto page = gobrik::ParseJournal(Slurp(folder_ / "page.journal"));
  ASSERT_TRUE(native) << native.why();
  ASSERT_TRUE(page) << page.why();
  EXPECT_FALSE(page->finished);
  EXPECT_EQ(page->header.seed, native->header.seed);
  EXPECT_EQ(page->turns, native->turns);
  hl::Start();
  gobrik::State g;
  gobrik::Tape given, none;
  bool over = false;
  const auto rebuilt = gobrik::Rebuild(journal, g, given, over);
  ASSERT_TRUE(rebuilt) << rebuilt.why();
  g.tape = &none;
  hl::Keys("  ");
  try {
    gobrik::Turn(g);
  } catch (const titscr::Halted&) {
    // the wait for the first step: nobody types here
  }
  EXPECT_EQ(e2e::Mismatches(Picture("move.rgba"), hl::Model(), font_), "") << hl::Dump();
}

// A phone: the on-screen keys and the text field play the roll-off and a first step.
TEST_F(PageE2e, ATurnIsPlayedWithTheOnScreenKeysByTouch) {
  std::string said;
  ASSERT_TRUE(Drive(R"({"open": "?program=gobrikboard&seed=42"},
                       {"waitFor": "!document.getElementById('keys').hidden"},
                       {"tap": "#keys [data-key=' ']"}, {"wait": 1000},
                       {"tap": "#keys [data-key='2']"}, {"tap": "#keys [data-key='Enter']"},
                       {"fill": "#text", "with": "Ann"}, {"tap": "#typed button"},
                       {"fill": "#text", "with": "Bob"}, {"tap": "#typed button"},
                       {"wait": 400}, {"tap": "#keys [data-key=' ']"},
                       {"wait": 400}, {"tap": "#keys [data-key=' ']"},
                       {"wait": 400}, {"tap": "#keys [data-key=' ']"},
                       {"wait": 400}, {"tap": "#keys [data-key=' ']"}, {"settle": true},
                       {"tap": "#keys [data-key='ArrowUp']"}, {"settle": true},
                       {"picture": "touch.rgba"})",
                    said, true))
      << said;
  const titscr::Screen model = Headless(gobrik::Game, kGameKeys, hl::key::Up);
  EXPECT_EQ(e2e::Mismatches(Picture("touch.rgba"), model, font_), "") << hl::Dump();
}

// With the network cut after the first visit, the page loads from its service worker and plays.
TEST_F(PageE2e, OfflineAfterTheFirstVisitThePageLoadsAndPlays) {
  std::string said;
  ASSERT_TRUE(Drive(R"({"open": "?program=gobrikboard&seed=42"},
                       {"waitFor": "navigator.serviceWorker.controller !== null"},
                       {"offline": true}, {"close": true},
                       {"open": "?program=gobrikboard&seed=42"},)" +
                        std::string(kGameToFirstMove) + R"(, {"picture": "offline.rgba"})",
                    said))
      << said;
  const titscr::Screen model = Headless(gobrik::Game, kGameKeys);
  EXPECT_EQ(e2e::Mismatches(Picture("offline.rgba"), model, font_), "") << hl::Dump();
}

// An import whose name could be markup is refused as text, nothing of it in the page; a file of
// a plain name that is no data file goes through the reader as on the disk: the native program's
// message, the lists unchanged.
TEST_F(PageE2e, ImportsAreTakenAsTextAndReadByTheSameReader) {
  // Every byte, again and again: control bytes, an end-of-data byte, lines far too long.
  std::string junk;
  for (int i = 0; i < 300 * 256; ++i) junk += static_cast<char>(i % 256 == 26 ? 'x' : i % 256);
  std::string encoded;
  {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < junk.size(); i += 3) {
      const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(junk[i])) << 16 |
                         (i + 1 < junk.size() ? static_cast<uint8_t>(junk[i + 1]) << 8 : 0) |
                         (i + 2 < junk.size() ? static_cast<uint8_t>(junk[i + 2]) : 0);
      encoded += k[v >> 18 & 63];
      encoded += k[v >> 12 & 63];
      encoded += i + 1 < junk.size() ? k[v >> 6 & 63] : '=';
      encoded += i + 2 < junk.size() ? k[v & 63] : '=';
    }
  }
  std::string said;
  ASSERT_TRUE(Drive(R"({"open": "?program=blathermill&seed=42"}, {"press": "k"},
                       {"import": {"name": "<img src=x onerror=alert(1)>.BMD", "data": "eA=="}},
                       {"eval": "document.querySelectorAll('img').length"},
                       {"import": {"name": "BAD.BMD", "data": ")" +
                        encoded + R"("}}, {"wait": 300},
                       {"type": "10"}, {"press": "Enter"}, {"type": "BAD"}, {"press": "Enter"},
                       {"settle": true}, {"picture": "bad.rgba"},
                       {"text": "#note"})",
                    said))
      << said;
  EXPECT_NE(said.find("[0,"), std::string::npos) << said;  // no image came of the name
  EXPECT_NE(said.find("Not imported"), std::string::npos) << said;
  GiveSample();
  std::ofstream(native_ + "/BAD.BMD", std::ios::binary) << junk;
  blathermill::State g;
  const titscr::Screen model = Headless([&] { blathermill::Menu(g); }, "10\rBAD\r");
  EXPECT_EQ(e2e::Mismatches(Picture("bad.rgba"), model, font_), "") << hl::Dump();
}

// A browser that refuses the page its storage (as private browsing may): said once on the page,
// and the program goes on, saving into the tab's memory.
TEST_F(PageE2e, StorageRefusedIsSaidOnceAndTheProgramGoesOn) {
  std::string said;
  ASSERT_TRUE(Drive(
      R"({"initScript": "IDBFactory.prototype.open = function () { throw new DOMException('refused', 'SecurityError'); };"},
                       {"open": "?program=blathermill"}, {"press": "k"}, {"wait": 1000},
                       {"type": "1"}, {"press": "Enter"}, {"type": "5"}, {"press": "Enter"},
                       {"type": "Tom"}, {"press": "Enter"}, {"type": "0"}, {"press": "Enter"},
                       {"type": "8"}, {"press": "Enter"}, {"type": "TOM"}, {"press": "Enter"},
                       {"settle": true}, {"wait": 300}, {"text": "#note"},
                       {"export": "TOM.BMD", "to": ")" +
          folder_ / "TOM.BMD" + R"("})",
      said))
      << said;
  const std::size_t first = said.find("keeps no files");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("keeps no files", first + 1), std::string::npos) << said;
  EXPECT_EQ(said.find("refused to keep"), std::string::npos) << said;
  EXPECT_EQ(Slurp(folder_ / "TOM.BMD").substr(0, 15),
            std::string("\0\r\n\0\r\n\0\r\n\0\r\nTom\r\n", 15));
}

// The backup (menu 12) to drive A copies the file into the page's folder A, which the files list
// shows and exports byte for byte.
TEST_F(PageE2e, TheBackupToDriveAGoesToThePagesFolderA) {
  std::string said;
  ASSERT_TRUE(Drive(R"({"open": "?program=blathermill"}, {"press": "k"}, {"wait": 1000},
                       {"type": "12"}, {"press": "Enter"}, {"settle": true},
                       {"type": "SAMPLE"}, {"press": "Enter"}, {"type": "A"}, {"press": "Enter"},
                       {"settle": true}, {"type": "0"}, {"press": "Enter"}, {"settle": true},
                       {"export": "A: SAMPLE.BMD", "to": ")" +
                        folder_ / "backup.BMD" + R"("})",
                    said))
      << said;
  EXPECT_EQ(Slurp(folder_ / "backup.BMD"), Slurp(std::string(E2E_DATA_DIR) + "/SAMPLE.BMD"));
}

// A paste goes into a typed line: its characters in code page 437, without its line ends, those
// the code page lacks dropped; a key of another layout's letter (é, as a French keyboard has it)
// the same.
TEST_F(PageE2e, APasteAndTypedLettersOfAnyLayoutGoIntoAnEntry) {
  std::string said;
  ASSERT_TRUE(
      Drive(R"steps({"open": "?program=blathermill&seed=42"}, {"press": "k"}, {"wait": 1000},
                       {"type": "1"}, {"press": "Enter"}, {"type": "5"}, {"press": "Enter"},
                       {"eval": "(() => { const d = new DataTransfer(); d.setData('text/plain', 'T\u00f3m\\n\u20ac\u00bd'); document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: d})); return 0; })()"},
                       {"layoutKey": "\u00e9", "code": "Digit2"}, {"settle": true},
                       {"picture": "paste.rgba"})steps",
            said))
      << said;
  blathermill::State g;
  const titscr::Screen model = Headless([&] { blathermill::Menu(g); }, "1\r5\rT\xa2m\xab\x82");
  ASSERT_NE(hl::Dump().find("T\xa2m\xab\x82"), std::string::npos) << hl::Dump();
  EXPECT_EQ(e2e::Mismatches(Picture("paste.rgba"), model, font_), "") << hl::Dump();
}

}  // namespace
