// The renderer's bytes replayed through the terminal emulator: after every update the emulated
// terminal shows the screen model cell for cell, on terminals with different traits; and the
// common updates cost only the cells that changed.
#include "render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "background.h"
#include "console.h"
#include "identity.h"
#include "screen.h"
#include "screen_vs_model.h"

namespace e2e {
namespace {

// Copies the model into the plain form the comparison takes. Only the cursor, the row count and
// the cells are set here; the width stays what ModelDump starts with and bounds the inner loop.
// Coordinates count from 1, and cells go in row by row, so cell (x, y) lands at index (y - 1) *
// cols + x - 1.
ModelDump DumpOf(const titscr::Screen& s) {
  ModelDump d;
  d.cursor_x = s.x();
  d.cursor_y = s.y();
  d.rows = s.rows();
  for (int y = 1; y <= d.rows; ++y)
    for (int x = 1; x <= d.cols; ++x) d.cells.push_back({s.at(x, y).ch, s.at(x, y).attr});
  return d;
}

// What the renderer sends for the model's changes, fed to the emulator as well; with a
// `budget`, in parts of about that many bytes, as over a slow line.
std::string Show(titscr::Renderer& r, titscr::Screen& s, EmulatedScreen& e, bool whole = false,
                 std::size_t budget = std::string::npos) {
  std::string out;
  // One update may take several calls: Frame appends what it sends to `part` and returns true once
  // nothing of the update is left. Each part reaches the emulator before the next is asked for, as
  // a terminal would receive them.
  for (;;) {
    std::string part;
    const bool done = r.Frame(s, whole, part, budget);
    s.MarkShown();
    // Only the first call may ask for a whole repaint; asked again for each part, the repaint
    // would be requested afresh instead of carried on.
    whole = false;
    e.Feed(part);
    // The callers measure the cost of an update by this sum of all its parts. The size check below
    // takes an absent budget as it stands, because npos + 48 would wrap round to 47; a budget of
    // 64 allows parts of up to 112 bytes.
    out += part;
    // A part goes over its budget by one cell's moves, colours and glyph at most.
    EXPECT_LE(part.size(), budget == std::string::npos ? budget : budget + 48)
        << testing::PrintToString(part);
    if (done) return out;
  }
}

// Compares the emulated screen with the model under the terminal's way of showing colours and
// black. It returns a result rather than asserting, so each caller chooses between EXPECT and
// ASSERT and adds its own context; on failure the message carries every difference returned and
// then the emulated screen.
testing::AssertionResult ShowsModel(const EmulatedScreen& e, const titscr::Screen& s,
                                    Colours colours, Black black = Black::Black) {
  const auto d = Differences(e, DumpOf(s), colours, 20, black);
  if (d.empty()) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure();
  for (const auto& line : d) failure << line << "\n";
  return failure << e.Dump();
}

// One terminal to replay the updates on. `lines` may exceed the model's 25 rows, in which case the
// rows below must stay empty. `colours` says how the result is judged, and Monochrome also turns
// the renderer's palette off. An absent `budget` sends each update in one part.
struct Terminal {
  const char* name;
  int lines;
  Colours colours;
  bool dark_default = false;  // the terminal said its own background is dark
  std::size_t budget = std::string::npos;
  std::optional<titscr::Shades> shades = {};  // unless the terminal type's own
};
// GoogleTest finds this by argument-dependent lookup, which is why it stands in the type's own
// namespace; without it a failing parameter would be printed as raw bytes.
void PrintTo(const Terminal& t, std::ostream* os) {
  *os << t.name << " " << t.lines << (t.dark_default ? " dark default" : "") << " budget "
      << t.budget;
}

class RendererReplayTest : public testing::TestWithParam<Terminal> {};

// Random edits to one model, with one renderer and one emulator kept for all 400 updates. What the
// renderer believes about the terminal therefore carries over from update to update, and a wrong
// belief shows up as a difference in a later comparison even if the update that caused it looked
// right.
TEST_P(RendererReplayTest, EveryUpdateLeavesTheTerminalShowingTheModel) {
  const Terminal t = GetParam();
  titscr::TermCaps caps = titscr::TermCaps::Of(t.name);
  // A terminal with colours asked for none (NO_COLOR) shows them as one without.
  if (t.colours == Colours::Monochrome) caps.palette = titscr::Palette::None;
  // The traits must be complete at this point, since the renderer is built from them on the next
  // line.
  if (t.shades) caps.shades = *t.shades;
  titscr::Renderer r(caps);
  r.SetSize(80, t.lines);
  r.SetDarkDefault(t.dark_default);
  // On a dark default the renderer may leave black cells in the terminal's own background, so the
  // comparison has to accept that default as black; elsewhere it must not.
  const Black black = t.dark_default ? Black::DarkDefault : Black::Black;
  EmulatedScreen e(80, t.lines);
  titscr::Screen s;
  Show(r, s, e, true, t.budget);
  // The fixed seed makes a failing update come back on the next run of the same build. Another
  // standard library or compiler may give another sequence, as the distribution's algorithm and
  // the order in which arguments are evaluated are left to them.
  std::mt19937 rng(7);
  // Both ends are included: pick(0, 9) gives ten values.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int frame = 0; frame < 400; ++frame) {
    for (int op = pick(1, 12); op > 0; --op) {
      // Seven of the ten values have a case of their own; 7, 8 and 9 fall to the default, so about
      // three operations in ten write random characters.
      switch (pick(0, 9)) {
        case 0:
          s.MoveTo(pick(1, 80), pick(1, 25));
          break;
        case 1:
          // Gives 0 to 15, or in about one case of five the same with 128 added, 128 to 143. The
          // background bits between are never set here.
          s.SetAttr(static_cast<uint8_t>(pick(0, 15) + (pick(0, 4) == 0 ? 128 : 0)));
          break;
        case 2:
          s.NewLine();  // scrolls on the last row
          break;
        case 3:
          // From column 60, 20 letters or fewer stay on the row. From column 80, 90 letters take
          // the last cell, a full row of 80 and 9 cells of another, so the screen has to scroll
          // more than once within one update.
          s.MoveTo(pick(60, 80), 25);  // text that wraps below the last row
          s.PutText(std::string(static_cast<std::size_t>(pick(1, 90)), 'w'));
          break;
        case 4:
          // Kept rare, about one operation in 310 or some eight in the whole run, because a clear
          // wipes out the mixed contents the other operations have built up.
          if (pick(0, 30) == 0) s.Clear();
          break;
        case 5:
          s.PutText(std::string(static_cast<std::size_t>(pick(1, 80)), ' '));
          break;
        case 6: {
          // A stretch written again as it stands, with a few cells changed: a redraw of a
          // board where only the pieces moved.
          const int y = pick(1, 25), from = pick(1, 60);
          // `from` is at most 60, so the last column written is 79. The stretch never touches
          // column 80 and so cannot wrap or scroll, not even on row 25.
          for (int x = from; x < from + 20; ++x) {
            // The cell is copied before anything is written, because the Put below overwrites it
            // and both its character and its attribute may be needed again.
            const titscr::Cell c = s.at(x, y);
            // About one cell in four changes. Such a cell gets a newly picked attribute, and in
            // half the cases a new character too, so there are cells that differ by colour alone.
            // The new attribute may happen to equal the old one, which leaves a cell that was
            // rewritten but not changed.
            const bool change = pick(0, 3) == 0;
            s.MoveTo(x, y);
            s.SetAttr(change ? static_cast<uint8_t>(pick(0, 15)) : c.attr);
            s.Put(change && pick(0, 1) ? static_cast<uint8_t>(pick(33, 126)) : c.ch);
          }
          break;
        }
        default:
          for (int n = pick(1, 30); n > 0; --n) {
            const auto b = static_cast<uint8_t>(pick(0, 255));
            // Bytes that would act on the screen instead of showing a glyph are replaced by a
            // letter; all others go in as they are, including those above 127, which the terminal
            // can only show once the renderer has translated them.
            s.Put(titscr::ActsOnScreen(static_cast<char>(b)) ? 'x' : b);
          }
      }
    }
    // Not a whole repaint: the renderer has to work out by itself what the operations since the
    // last update changed.
    Show(r, s, e, false, t.budget);
    // Stops at the first bad update, as the later ones would only build on a screen that is
    // already wrong.
    ASSERT_TRUE(ShowsModel(e, s, t.colours, black)) << "after update " << frame;
    // Runs only for terminals taller than the model. A scroll that moved the whole terminal
    // instead of the model's 25 rows would leave text down here.
    for (int y = 26; y <= t.lines; ++y) ASSERT_EQ(e.Row(y), "") << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RendererReplayTest,
                         testing::Values(Terminal{"xterm-256color", 25, Colours::Sixteen},
                                         Terminal{"xterm-256color", 30, Colours::Sixteen},
                                         Terminal{"xterm", 25, Colours::EightAndBold},
                                         Terminal{"screen", 25, Colours::EightAndBold},
                                         Terminal{"vt100", 25, Colours::Monochrome},
                                         Terminal{"xterm-256color", 25, Colours::Monochrome},
                                         Terminal{"screen", 25, Colours::EightAndBold, true},
                                         Terminal{"tmux-256color", 25, Colours::Sixteen, true},
                                         Terminal{"xterm", 25, Colours::EightAndBold, true},
                                         Terminal{"xterm-256color", 25, Colours::Sixteen, true, 64},
                                         Terminal{"screen", 30, Colours::EightAndBold, false, 200},
                                         Terminal{"xterm-256color", 25, Colours::Sixteen, false,
                                                  std::string::npos, titscr::Shades::Direct},
                                         Terminal{"tmux-256color", 25, Colours::Sixteen, true,
                                                  std::string::npos, titscr::Shades::Terminal}),
                         [](const auto& info) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so the hyphens go. The 64-byte case, for one, becomes
                           // xterm256color25RowsDarkDefaultInParts64.
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           // xterm-256color with 25 rows appears both with and without colours,
                           // and two equal names would make GoogleTest abort. vt100 appears here
                           // only as monochrome and needs no mark.
                           const bool no_color =
                               info.param.colours == Colours::Monochrome && name != "vt100";
                           // An empty `shades` compares unequal to every value, so a terminal that
                           // keeps its type's own shades gets no suffix.
                           return name + std::to_string(info.param.lines) + "Rows" +
                                  (no_color ? "NoColour" : "") +
                                  (info.param.dark_default ? "DarkDefault" : "") +
                                  (info.param.budget != std::string::npos
                                       ? "InParts" + std::to_string(info.param.budget)
                                       : "") +
                                  (info.param.shades == titscr::Shades::Direct     ? "Direct"
                                   : info.param.shades == titscr::Shades::Terminal ? "OwnColours"
                                                                                   : "");
                         });

// Without a palette, light blue and light red would both come out as plain bold text. The mark on
// blue is what keeps them apart, and it must not spill onto the blanks, where an underline or a
// reversed cell would be visible although the model shows nothing there.
TEST(RendererWithoutColours, BlueIsUnderlinedOrElseReversedAndNoBlankShowsIt) {
  for (const bool has_underline : {true, false}) {
    titscr::TermCaps caps = titscr::TermCaps::Of("xterm-256color");
    caps.palette = titscr::Palette::None;
    // An empty capability string stands for a terminal that cannot underline, which leaves reverse
    // video as the mark.
    if (!has_underline) caps.smul.clear();
    titscr::Renderer r(caps);
    EmulatedScreen e(80, 25);
    titscr::Screen s;
    Show(r, s, e, true);
    // Two ghosts that only their colour tells apart, then a blue blank between them.
    for (const int colour : {titscr::LightBlue, titscr::LightRed, titscr::LightBlue}) {
      // Each round writes a 3 and a blank, so the light blue ones stand in columns 1 and 5, the
      // light red one in column 3, and the blanks in 2, 4 and 6.
      s.SetAttr(static_cast<uint8_t>(colour));
      s.PutText("3 ");
    }
    s.MoveTo(1, 2);
    Show(r, s, e);
    auto marked = [&](int x) { return has_underline ? e.Underline(x, 1) : e.Reverse(x, 1); };
    const bool want[] = {true, false, false, false, true, false};
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(marked(x), want[x - 1]) << x << " " << has_underline;
    // The other mark must be absent everywhere: the two are alternatives and are not combined.
    for (int x = 1; x <= 6; ++x) EXPECT_FALSE(has_underline ? e.Reverse(x, 1) : e.Underline(x, 1));
    // Both colours are from the bright half, so both glyphs are bold; brightness alone would not
    // tell them apart.
    EXPECT_TRUE(e.Bold(1, 1) && e.Bold(3, 1));
    EXPECT_EQ(e.Foreground(1, 1), -1);
  }
}

TEST(RendererShades, TheTerminalTypeSaysHowThePcColoursAreNamed) {
  const std::pair<const char*, titscr::Shades> cases[] = {
      {"xterm-256color", titscr::Shades::Cube},  {"tmux-256color", titscr::Shades::Cube},
      {"screen-256color", titscr::Shades::Cube}, {"screen", titscr::Shades::Terminal},
      {"xterm", titscr::Shades::Terminal},       {"linux", titscr::Shades::Terminal}};
  for (const auto& [term, shades] : cases)
    EXPECT_EQ(titscr::TermCaps::Of(term).shades, shades) << term;
}

// COLORTERM raises the cube to direct colour only when it says truecolor or 24bit; "yes" does not
// count. A palette of "terminal" overrides both the type and COLORTERM, while "pc" leaves the
// offered shades as they are.
TEST(RendererShades, TheEnvironmentMayAskForDirectColourOrTheTerminalsOwn) {
  using titscr::Shades;
  // A null pointer stands for a variable that is not set, as getenv returns it.
  struct Case {
    Shades offered;
    const char* term;
    const char* colorterm;
    const char* palette;
    Shades chosen;
  };
  const Case cases[] = {
      {Shades::Cube, "xterm-256color", nullptr, nullptr, Shades::Cube},
      {Shades::Cube, "xterm-256color", "truecolor", nullptr, Shades::Direct},
      {Shades::Cube, "tmux-256color", "24bit", nullptr, Shades::Direct},
      {Shades::Cube, "xterm-256color", "yes", nullptr, Shades::Cube},
      // GNU screen shows no direct colour, whatever the terminal around it said.
      {Shades::Cube, "screen-256color", "truecolor", nullptr, Shades::Cube},
      {Shades::Terminal, "screen", "truecolor", nullptr, Shades::Terminal},
      {Shades::Direct, "xterm-direct", nullptr, nullptr, Shades::Direct},
      {Shades::Cube, "xterm-256color", "truecolor", "terminal", Shades::Terminal},
      {Shades::Direct, "xterm-direct", nullptr, "terminal", Shades::Terminal},
      {Shades::Cube, "xterm-256color", nullptr, "pc", Shades::Cube},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titscr::ChosenShades(c.offered, c.term, c.colorterm, c.palette), c.chosen)
        << c.term << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)")
        << " TITSCR_PALETTE=" << (c.palette ? c.palette : "(unset)");
}

TEST(RendererShades, AnXtermOfEightColoursByItsEntrySaysWhatItTakes) {
  using titscr::Shades;
  // An empty `said` means the environment gave no usable evidence, which is not the same as
  // evidence for the terminal's own colours.
  struct Case {
    const char* term;
    const char* xterm_version;
    const char* colorterm;
    const char* tmux;
    const char* sty;
    std::optional<Shades> said;
  };
  // XTERM_VERSION counts only in the form XTerm(number), and then means the cube. COLORTERM is the
  // stronger word: XTerm(390) together with truecolor gives direct colour. With TMUX or STY set,
  // neither variable is believed.
  const Case cases[] = {
      {"xterm", "XTerm(379)", nullptr, nullptr, nullptr, Shades::Cube},  // Debian 12's
      {"xterm", "XTerm(201)", nullptr, nullptr, nullptr, Shades::Cube},
      {"xterm", nullptr, "truecolor", nullptr, nullptr, Shades::Direct},  // a terminal's word
      {"xterm", nullptr, "24bit", nullptr, nullptr, Shades::Direct},
      {"xterm-color", "XTerm(390)", "truecolor", nullptr, nullptr, Shades::Direct},
      {"xterm", nullptr, nullptr, nullptr, nullptr, std::nullopt},  // nothing said: its eight
      {"xterm", "", "yes", nullptr, nullptr, std::nullopt},
      {"xterm", "XTerm()", nullptr, nullptr, nullptr, std::nullopt},
      {"xterm", "Konsole(3)", nullptr, nullptr, nullptr, std::nullopt},
      // Inherited by a multiplexer from the terminal around it: not the multiplexer's word.
      {"xterm", "XTerm(379)", "truecolor", "/tmp/tmux-0/default,1,0", nullptr, std::nullopt},
      {"xterm", "XTerm(379)", nullptr, nullptr, "1234.pts-0.host", std::nullopt},
      {"screen", "XTerm(379)", "truecolor", nullptr, nullptr, std::nullopt},
      {"vt100", "XTerm(379)", nullptr, nullptr, nullptr, std::nullopt},
      {nullptr, "XTerm(379)", nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titscr::ShadesSaid(c.term, c.xterm_version, c.colorterm, c.tmux, c.sty), c.said)
        << (c.term ? c.term : "(no TERM)")
        << " XTERM_VERSION=" << (c.xterm_version ? c.xterm_version : "(unset)")
        << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)") << (c.tmux ? " in tmux" : "")
        << (c.sty ? " in screen" : "");
}

// Follows the question in its order: whether the terminal is worth asking, what each answer means,
// and how the probe ties an answer to a question that was really put.
TEST(RendererShades, AnXtermOfEightColoursIsAskedWhoItIsAndItsAnswerSaysWhatItTakes) {
  using titscr::Shades;
  struct Asked {
    const char *term, *tmux, *sty;
    bool asked;
  };
  // Empty TMUX and STY count as unset, as the xterm-color row shows.
  const Asked asked[] = {
      {"xterm", nullptr, nullptr, true},
      {"xterm-color", "", "", true},
      // A multiplexer would answer for itself, not for the terminal around it.
      {"xterm", "/tmp/tmux-0/default,1,0", nullptr, false},
      {"xterm", nullptr, "1234.pts-0.host", false},
      {"screen", nullptr, nullptr, false},
      {"linux", nullptr, nullptr, false},
      {"vt100", nullptr, nullptr, false},
      {nullptr, nullptr, nullptr, false},
  };
  for (const Asked& a : asked)
    EXPECT_EQ(titscr::WorthAskingWho(a.term, a.tmux, a.sty), a.asked)
        << (a.term ? a.term : "(no TERM)") << (a.tmux ? " TMUX" : "") << (a.sty ? " STY" : "");
  struct Answer {
    int type, version, cartridge;
    std::optional<Shades> shades;
  };
  // All three numbers have to fit. 0;115;0 means direct colour, but 0;115;1 and 1;115;0 say
  // nothing, and neither does type 41 with version 0.
  const Answer answers[] = {
      {41, 379, 0, Shades::Cube},    // xterm, Debian 12's
      {41, 201, 0, Shades::Cube},    // an older xterm
      {0, 115, 0, Shades::Direct},   // Konsole, qterminal, cool-retro-term
      {41, 0, 0, std::nullopt},      // no patch: not xterm's own answer
      {0, 100, 0, std::nullopt},     // libvterm
      {0, 115, 1, std::nullopt},     // not Konsole's
      {1, 115, 0, std::nullopt},     // a VT220
      {65, 7600, 1, std::nullopt},   // VTE, whose types say 256 colours anyway
      {83, 40900, 0, std::nullopt},  // GNU screen
      {-1, -1, -1, std::nullopt},    // nothing said
  };
  for (const Answer& a : answers)
    EXPECT_EQ(titscr::ShadesAnswered(a.type, a.version, a.cartridge), a.shades)
        << a.type << ";" << a.version << ";" << a.cartridge;
  // Only the answer to the question put counts, once; the theme's own colours when asked for.
  const titscr::KeyDecoder::Answer::Who konsole{0, 115, 0};
  // An answer that comes without a question is ignored, so it cannot change the colours.
  titscr::IdentityProbe unasked;
  EXPECT_EQ(unasked.Take(konsole), std::nullopt);
  titscr::IdentityProbe probe;
  probe.Asked(false);
  EXPECT_EQ(probe.Take(konsole), Shades::Direct);
  // The first answer used the question up, so the same answer again has no effect.
  EXPECT_EQ(probe.Take(konsole), std::nullopt);
  titscr::IdentityProbe themed;
  // The flag says that the terminal's own colours were asked for: the answer that gave direct
  // colour above now gives Terminal.
  themed.Asked(true);
  EXPECT_EQ(themed.Take(konsole), Shades::Terminal);
  titscr::IdentityProbe unknown;
  unknown.Asked(false);
  EXPECT_EQ(unknown.Take({0, 100, 0}), std::nullopt);
}

TEST(RendererShades, EachColourShowsAsThePcsOwnWhereTheTerminalCanShowIt) {
  constexpr uint32_t kPc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // The PC counts blue as 1 and red as 4, the terminal's table red as 1 and blue as 4, so the two
  // bits change places: PC colour 1 is entry 4, 6 (brown) is entry 3 and 9 is entry 12.
  constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  titscr::Screen s;
  for (int pc = 0; pc < 16; ++pc) {
    s.SetAttr(static_cast<uint8_t>(pc));
    // Colour pc stands in column 1 + 2 * pc, so the sixteen take columns 1 to 31 with an untouched
    // cell between neighbours.
    s.MoveTo(1 + 2 * pc, 1);
    s.Put('#');
  }
  for (const titscr::Shades shades :
       {titscr::Shades::Cube, titscr::Shades::Direct, titscr::Shades::Terminal}) {
    for (const bool dark_default : {false, true}) {
      titscr::TermCaps caps = titscr::TermCaps::Of("xterm-256color");
      caps.shades = shades;
      titscr::Renderer r(caps);
      r.SetDarkDefault(dark_default);
      EmulatedScreen e(80, 25);
      // A whole repaint is asked for because the same model serves all six rounds and was already
      // marked as shown by the one before, while the renderer and the emulator are new.
      Show(r, s, e, true);
      const auto name = [&](int pc) {
        return "colour " + std::to_string(pc) +
               (shades == titscr::Shades::Cube     ? " cube"
                : shades == titscr::Shades::Direct ? " direct"
                                                   : " own") +
               (dark_default ? " on a dark default" : "");
      };
      for (int pc = 0; pc < 16; ++pc) {
        const auto fg = e.ShadeOf(1 + 2 * pc, 1);
        const auto bg = e.ShadeOf(1 + 2 * pc, 1, true);
        // Splits the value into its channels: 0xAA5500 gives 170, 85 and 0.
        const int r8 = static_cast<int>(kPc[pc] >> 16), g8 = static_cast<int>(kPc[pc] >> 8 & 255),
                  b8 = static_cast<int>(kPc[pc] & 255);
        // The standard 256-colour table's value of an entry (libvterm's own cube differs).
        int r = fg.r, g = fg.g, b = fg.b;
        if (fg.index >= 232) {
          // The grey ramp runs in steps of ten from 8. Entry 248 gives 168, two off the PC's 170,
          // and entry 240 gives 88, three off its 85.
          r = g = b = 8 + 10 * (fg.index - 232);
        } else if (fg.index >= 16) {
          // An entry of the cube is 16 + 36 * red + 6 * green + blue, each a level from 0 to 5.
          // Entry 130 leaves 114, hence levels 3, 1 and 0 and the colour 175, 95, 0, which is ten
          // off the PC's brown 170, 85, 0 in green.
          constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};
          r = kLevel[(fg.index - 16) / 36];
          g = kLevel[(fg.index - 16) / 6 % 6];
          b = kLevel[(fg.index - 16) % 6];
        }
        const int off = std::max({std::abs(r - r8), std::abs(g - g8), std::abs(b - b8)});
        // Holds for black too: a black glyph must be given a colour of its own, for the default
        // foreground could be anything.
        ASSERT_FALSE(fg.is_default) << name(pc);
        if (shades == titscr::Shades::Terminal) {
          EXPECT_EQ(fg.index, kAnsi[pc]) << name(pc);
        } else if (shades == titscr::Shades::Cube) {
          // Entries below 16 are the ones a terminal's theme commonly redefines, so the cube must
          // not fall back on them. The bound of ten is the distance between the PC's 85 and the
          // cube's nearest level, 95.
          EXPECT_GE(fg.index, 16) << name(pc);
          EXPECT_LE(off, 10) << name(pc);
        } else {
          // An index of -1 marks a colour given by its channels rather than by a table entry, and
          // such a colour has to match exactly.
          EXPECT_EQ(fg.index, -1) << name(pc);
          EXPECT_EQ(off, 0) << name(pc);
        }
        // Black behind it: true black, but the terminal's own dark default where it stands for
        // black, and the terminal's own colour 0 where its own colours are asked for.
        if (dark_default) {
          EXPECT_TRUE(bg.is_default) << name(pc);
        } else {
          ASSERT_FALSE(bg.is_default) << name(pc);
          // Black has a different name in each scheme: entry 16 is the cube's first, with all
          // levels 0; entry 0 is the terminal's own; a direct colour has no entry.
          EXPECT_EQ(bg.index, shades == titscr::Shades::Cube       ? 16
                              : shades == titscr::Shades::Terminal ? 0
                                                                   : -1)
              << name(pc);
          EXPECT_EQ(bg.r + bg.g + bg.b, 0) << name(pc);
        }
      }
      EXPECT_TRUE(
          ShowsModel(e, s, Colours::Sixteen, dark_default ? Black::DarkDefault : Black::Black));
    }
  }
}

TEST(TerminalTraits, TmuxIsKnownByItsTypeOrByItsVariableWithoutGnuScreensOwn) {
  struct Case {
    const char *term, *tmux, *sty;
    bool tmux_erases;
  };
  // The type is enough when it is tmux's own. A screen type needs TMUX set and not empty, and STY
  // absent, since tmux sets TERM to screen types as well. With any other type TMUX is taken as
  // inherited and ignored.
  const Case cases[] = {
      {"tmux-256color", nullptr, nullptr, true},
      {"tmux", "/tmp/tmux-1000/default,1,0", nullptr, true},
      {"screen", "/tmp/tmux-1000/default,1,0", nullptr, true},
      {"screen-256color", "/tmp/tmux-1000/default,1,0", nullptr, true},
      // GNU screen itself, or GNU screen and tmux one inside the other.
      {"screen", nullptr, nullptr, false},
      {"screen.xterm-256color", nullptr, "1234.pts-0.host", false},
      {"screen", "/tmp/tmux-1000/default,1,0", "1234.pts-0.host", false},
      {"screen", "", nullptr, false},
      // A terminal started from inside tmux inherits TMUX but is not tmux.
      {"xterm-256color", "/tmp/tmux-1000/default,1,0", nullptr, false},
      {nullptr, "/tmp/tmux-1000/default,1,0", nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titscr::InsideTmux(c.term, c.tmux, c.sty), c.tmux_erases)
        << (c.term ? c.term : "(no TERM)") << " TMUX=" << (c.tmux ? c.tmux : "(unset)")
        << " STY=" << (c.sty ? c.sty : "(unset)");
}

TEST(TerminalTraits, InsideGnuScreenATerminalThatSaysNothingIsTakenAsDark) {
  // The answer is true only for a screen type with a non-empty STY; TMUX makes no difference then.
  // With TERM=screen and both variables set, InsideTmux above says no while this says dark.
  struct Case {
    const char* term;
    const char* tmux;
    const char* sty;
    bool dark;
  } const cases[] = {
      {"screen", nullptr, "1234.pts-0.host", true},
      {"screen-256color", nullptr, "1234.pts-0.host", true},
      {"screen", "/tmp/tmux-0/default,1,0", "1234.pts-0.host", true},  // screen inside tmux
      {"screen", "/tmp/tmux-0/default,1,0", nullptr, false},           // tmux's own TERM
      {"tmux-256color", nullptr, "1234.pts-0.host", false},            // tmux inside screen
      {"screen", nullptr, nullptr, false},                             // no screen around it
      {"screen", nullptr, "", false},
      {"xterm-256color", nullptr, "1234.pts-0.host", false},
      {nullptr, nullptr, "1234.pts-0.host", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titscr::BackgroundProbe::DarkWhenSilent(c.term, c.tmux, c.sty), c.dark)
        << (c.term ? c.term : "(no TERM)") << " TMUX=" << (c.tmux ? c.tmux : "(unset)")
        << " STY=" << (c.sty ? c.sty : "(unset)");
}

TEST(TerminalTraits, ColorFgBgNamesADarkOrLightBackgroundOrNothing) {
  // The last field is the background, whatever stands before it: "0;default;15" is light by its
  // 15. Of the values here 7 and 15 are light and 0, 4 and 8 dark. A last field that is empty, not
  // wholly a number or above 15 says nothing, rather than being read in part.
  const std::pair<const char*, std::optional<bool>> cases[] = {
      {"15;0", true},          {"7;8", true},
      {"0;15", false},         {"0;7", false},
      {"0;default;15", false}, {"15;default;0", true},
      {"15;4", true},          {"0;default", std::nullopt},
      {"15;", std::nullopt},   {"15", std::nullopt},
      {"", std::nullopt},      {"15;16", std::nullopt},
      {"15;0x", std::nullopt}, {"15;99999999999", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& [value, dark] : cases)
    EXPECT_EQ(titscr::BackgroundProbe::DarkByColorFgBg(value), dark)
        << "COLORFGBG=" << (value ? value : "(unset)");
}

TEST(RendererReplay, SixteenColoursLearntAfterEightArePaintedOverInThePcsOwn) {
  titscr::Renderer r(titscr::TermCaps::Of("xterm"));
  EmulatedScreen e(80, 25);
  titscr::Screen s;
  // Row pc holds colour pc. The words before the two full blocks take seven columns, so the blocks
  // stand in columns 8 and 9, and the check below reads the first of them through its background
  // colour.
  for (int pc = 1; pc < 16; ++pc) {
    s.SetAttr(static_cast<uint8_t>(pc));
    s.MoveTo(1, pc);
    s.PutText("a line \xDB\xDB in its colour");
  }
  Show(r, s, e, true);
  ASSERT_TRUE(ShowsModel(e, s, Colours::EightAndBold));
  EXPECT_TRUE(e.Bold(1, 9));  // bright by bold, as eight colours show it
  EXPECT_TRUE(r.TakeShades(titscr::Shades::Direct));
  // No whole repaint is requested and the model has not changed: the renderer itself must remember
  // that the cells on the terminal were painted in the old shades.
  Show(r, s, e);
  EXPECT_TRUE(ShowsModel(e, s, Colours::Sixteen));
  for (int pc = 1; pc < 16; ++pc) {
    const EmulatedScreen::Shade fg = e.ShadeOf(1, pc), block = e.ShadeOf(8, pc, true);
    EXPECT_EQ(fg.index, -1) << "colour " << pc << " is not a direct colour";
    EXPECT_EQ(block.index, -1) << "colour " << pc << "'s block is not a direct colour";
    // Bold stood for brightness under eight colours; left on, it would now alter glyphs whose
    // colour is already exact.
    EXPECT_FALSE(e.Bold(1, pc)) << "colour " << pc;
  }
  // Told again, or told on a terminal whose entry has sixteen already: nothing changes.
  EXPECT_FALSE(r.TakeShades(titscr::Shades::Cube));
  // Refused shades must also leave no work behind, so the next update is empty.
  EXPECT_EQ(Show(r, s, e), "");
  titscr::Renderer sixteen(titscr::TermCaps::Of("xterm-256color"));
  EXPECT_FALSE(sixteen.TakeShades(titscr::Shades::Direct));
}

TEST(RendererReplay, ADefaultBackgroundFoundLightAfterAllIsPaintedOverInBlack) {
  titscr::Renderer r(titscr::TermCaps::Of("screen"));
  EXPECT_FALSE(r.SetDarkDefault(true));  // nothing shown yet
  EmulatedScreen e(80, 25);
  titscr::Screen s;
  s.SetAttr(titscr::White);
  // Writes on every third row only, starting one column further right for each row down. Rows such
  // as 2 stay blank, and the check below looks there for the default background.
  for (int y = 1; y <= 25; y += 3) {
    s.MoveTo(y, y);
    s.PutText("a line on the dark default");
  }
  Show(r, s, e, true);
  // The erased cells show the terminal's default, which stood for black.
  ASSERT_TRUE(e.ShadeOf(1, 2, true).is_default);
  EXPECT_FALSE(r.SetDarkDefault(true));
  EXPECT_EQ(Show(r, s, e), "");
  // True tells the caller that what is on the terminal no longer stands for the model. The update
  // that follows has to paint every cell that relied on the default, including those never
  // written.
  EXPECT_TRUE(r.SetDarkDefault(false));
  Show(r, s, e);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const EmulatedScreen::Shade bg = e.ShadeOf(x, y, true);
      ASSERT_FALSE(bg.is_default) << "(" << x << ", " << y << ")";
      ASSERT_EQ(bg.r + bg.g + bg.b, 0) << "(" << x << ", " << y << ")";
    }
  EXPECT_TRUE(ShowsModel(e, s, Colours::EightAndBold));
  // Dark again: black cells stay as they are.
  EXPECT_FALSE(r.SetDarkDefault(true));
  // Marks the model changed, so that the empty update below comes from comparing cells and not
  // from having nothing to look at. Cells painted in real black are still right on a dark default
  // and need no second painting.
  s.MoveTo(s.x(), s.y());
  EXPECT_EQ(Show(r, s, e), "");
}

// A full screen of white text shown on a terminal, ready for one more update.
struct Shown {
  titscr::Renderer r;
  EmulatedScreen e{80, 25};
  titscr::Screen s;
  explicit Shown(const char* term = "xterm-256color", bool dark_default = false)
      : r(titscr::TermCaps::Of(term)) {
    r.SetDarkDefault(dark_default);
    s.SetAttr(titscr::White);
    // The 24 lines leave the cursor at the start of the empty row 25. Nothing has scrolled yet,
    // but the next new line will scroll the screen.
    for (int y = 1; y <= 24; ++y) {
      s.PutText("line " + std::to_string(y) + " of the text that fills the screen");
      s.NewLine();
    }
    // The first paint is sent here and its bytes dropped, so a test that calls Show afterwards
    // measures its own update alone.
    Show(r, s, e, true);
  }
};

TEST(RendererCost, AnUnchangedScreenSendsNothing) {
  Shown sh;
  sh.s.MoveTo(sh.s.x(), sh.s.y());  // marks the model changed without changing it
  EXPECT_EQ(Show(sh.r, sh.s, sh.e), "");
}

TEST(RendererCost, ALineThatScrollsTheScreenSendsItsTextAndAFewBytes) {
  // Less than a row, exactly a row, and a row and a half, so the text ends before the edge, at it
  // and beyond it. Ending exactly at the edge is the delicate case, as many terminals put off the
  // wrap until the next character.
  for (const std::size_t length : {30u, 80u, 130u}) {
    Shown sh;
    const std::string text(length, 's');
    sh.s.PutText(text);
    sh.s.NewLine();
    const std::string out = Show(sh.r, sh.s, sh.e);
    EXPECT_TRUE(ShowsModel(sh.e, sh.s, Colours::Sixteen));
    // Twenty bytes leave room for line ends and cursor moves but not for sending again any of the
    // rows that moved up.
    EXPECT_LE(out.size(), length + 20) << length << " letters: " << testing::PrintToString(out);
  }
}

TEST(RendererCost, WithoutBackgroundEraseADarkDefaultKeepsScrollingCheap) {
  for (const char* term : {"screen", "tmux-256color"}) {
    // These types do not fill a scrolled-in row with the current background, so it appears in the
    // terminal's default. As that default stands for black here, the row needs no painting and the
    // same margin of twenty bytes holds.
    Shown sh(term, true);
    const std::string text(100, 's');
    sh.s.PutText(text);
    sh.s.NewLine();
    const std::string out = Show(sh.r, sh.s, sh.e);
    EXPECT_TRUE(ShowsModel(sh.e, sh.s, Colours::EightAndBold, Black::DarkDefault)) << term;
    EXPECT_LE(out.size(), text.size() + 20) << term << ": " << testing::PrintToString(out);
  }
}

TEST(RendererCost, BrightAndDarkWordsCostAboutTheSameWithEightColours) {
  // A board's rows: bright dots between dark walls, and a blinking star here and there.
  titscr::Screen s;
  for (int y = 1; y <= 25; ++y) {
    s.MoveTo(1, y);
    // Stops at column 79, and at 78 on the last row, so no write reaches the right edge and
    // scrolls the board away.
    for (int x = 1; x < 80 - (y == 25); ++x) {
      // The pattern repeats every seven cells and shifts by one from row to row: a dot, a blank
      // and a dot in white, then four wall cells, the last of them a blinking red one on every
      // fifth row. The colour thus changes every few cells, which is what makes the pen's cost
      // count.
      const int k = (x + y) % 7;
      s.SetAttr(k < 3                  ? titscr::White
                : k == 6 && y % 5 == 0 ? titscr::Red + titscr::Blink
                                       : titscr::Cyan);
      s.Put(k < 3 ? (k == 1 ? ' ' : '.') : 219);
    }
  }
  std::size_t bytes[2] = {};
  const char* terms[2] = {"xterm-256color", "xterm"};
  for (int i = 0; i < 2; ++i) {
    titscr::Renderer r(titscr::TermCaps::Of(terms[i]));
    r.SetDarkDefault(true);
    EmulatedScreen e(80, 25);
    bytes[i] = Show(r, s, e, true).size();
    EXPECT_TRUE(ShowsModel(e, s, i ? Colours::EightAndBold : Colours::Sixteen, Black::DarkDefault))
        << terms[i];
  }
  // Eight colours need bold for the bright half, and bold has to be taken off again for the dark
  // one; the tenth allowed here keeps that from adding up over a board full of changes.
  EXPECT_LE(static_cast<double>(bytes[1]), 1.1 * static_cast<double>(bytes[0]))
      << bytes[1] << " against " << bytes[0];
}

TEST(RendererCost, ThePcsOwnColoursCostLittleMoreThanTheTerminalsOwnAndOneChangeAStep) {
  // A board of walls and dots beside a panel, repainted whole, then a piece that walks along
  // its row while the count of steps left goes down: two colours a step.
  titscr::Screen s;
  for (int y = 1; y <= 25; ++y) {
    s.MoveTo(1, y);
    for (int x = 1; x <= 50; ++x) {
      const bool wall = x == 1 || x == 50 || y % 4 == 1 || (x + y) % 9 == 0;
      s.SetAttr(wall ? (y % 8 == 1 ? titscr::Green : titscr::Cyan) : titscr::White);
      s.Put(wall ? (y % 8 == 1 ? 196 : 219) : (x % 2 ? '.' : ' '));
    }
    s.SetAttr(y % 3 ? titscr::White : titscr::Yellow);
    s.MoveTo(55, y);
    s.PutText("Panel line " + std::to_string(y));
  }
  std::size_t repaint[2] = {}, steps[2] = {};
  // A colour of the 256-colour table takes 11 bytes where the terminal's own takes 5.
  const titscr::Shades shades[2] = {titscr::Shades::Terminal, titscr::Shades::Cube};
  for (int i = 0; i < 2; ++i) {
    // Each round walks the piece over a copy, so both start from the same board and their byte
    // counts can be compared.
    titscr::Screen m = s;
    titscr::TermCaps caps = titscr::TermCaps::Of("xterm-256color");
    caps.shades = shades[i];
    titscr::Renderer r(caps);
    r.SetDarkDefault(true);
    EmulatedScreen e(80, 25);
    repaint[i] = Show(r, m, e, true).size();
    for (int k = 0; k < 12; ++k) {
      // Put moves the cursor on, so the blank goes to column 10 + k and the piece to 11 + k; the
      // next step's blank erases it. The blank's light gray shows nowhere and should cost no
      // colour change.
      m.MoveTo(10 + k, 6);
      m.SetAttr(titscr::LightGray);
      m.Put(' ');
      m.SetAttr(titscr::Yellow);
      m.Put('1');
      m.SetAttr(titscr::White);
      m.MoveTo(70, 20);
      // The blank after the number wipes the digit left over when the count gets shorter: "9 "
      // covers the "10" of the step before.
      m.PutText(std::to_string(12 - k) + " ");
      const std::string step = Show(r, m, e);
      steps[i] += step.size();
      // The piece's colour and the count's: the pen left by the step before serves one.
      std::size_t changes = 0;
      // Counts colour changes by the letter that ends such a sequence. This works because nothing
      // a step writes, digits and blanks, contains an m itself.
      for (auto at = step.find('m'); at != std::string::npos; at = step.find('m', at + 1))
        ++changes;
      EXPECT_LE(changes, 1u) << "step " << k << ": " << testing::PrintToString(step);
      ASSERT_TRUE(ShowsModel(e, m, Colours::Sixteen, Black::DarkDefault)) << "step " << k;
    }
  }
  EXPECT_LE(static_cast<double>(repaint[1]), 1.15 * static_cast<double>(repaint[0]))
      << repaint[1] << " against " << repaint[0];
  // Twelve steps with at most one colour change each, and each change six bytes dearer in the
  // 256-colour form, allow 72 bytes more in all.
  EXPECT_LE(steps[1], steps[0] + 12 * 6) << steps[1] << " against " << steps[0];
}

TEST(RendererCost, OneChangedCellSendsThatCellAndKeepsThePen) {
  Shown sh;
  sh.s.MoveTo(10, 5);
  sh.s.Put('#');
  // Puts the cursor back where the first paint left it, so the update includes the way back.
  sh.s.MoveTo(1, 25);
  const std::string first = Show(sh.r, sh.s, sh.e);
  EXPECT_TRUE(ShowsModel(sh.e, sh.s, Colours::Sixteen));
  // A move there, the cell, a move back: no colour, for the pen is white already.
  EXPECT_LE(first.size(), 16u) << testing::PrintToString(first);
  EXPECT_EQ(first.find('m'), std::string::npos) << testing::PrintToString(first);

  // The opposite case: a blinking light red cell beside a white one makes the pen leave white and
  // return to it, and the blink must not carry over to the second cell.
  sh.s.SetAttr(titscr::LightRed + titscr::Blink);
  sh.s.MoveTo(11, 5);
  sh.s.Put('!');
  sh.s.SetAttr(titscr::White);
  sh.s.MoveTo(12, 5);
  sh.s.Put('?');
  const std::string second = Show(sh.r, sh.s, sh.e);
  EXPECT_TRUE(ShowsModel(sh.e, sh.s, Colours::Sixteen));
  EXPECT_LE(second.size(), 48u) << testing::PrintToString(second);
}

}  // namespace
}  // namespace e2e
