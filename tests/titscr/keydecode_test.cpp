// The terminal input decoder: the sequences of the common terminals, typed UTF-8, the Escape
// timeout, sequences split across reads, and byte streams it must swallow or survive.
#include "keydecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

using titscr::KeyDecoder;
using Kind = KeyDecoder::Answer::Kind;

namespace {

// The two queue bytes of an extended key.
std::string X(int scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

// The PC's scan codes, written out here rather than taken from the toolkit's keys header, so that
// a wrong code there shows as a wrong key here.
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
              kPgDn = 81, kIns = 82, kDel = 83, kF1 = 59;

// Feeds `bytes` in one read, then lets the escape timeout pass.
std::string Decode(const std::string& bytes) {
  KeyDecoder d;
  std::string keys;
  d.Feed(bytes, keys);
  d.Timeout(keys);
  return keys;
}

// Feeds `bytes` one read per byte, with no pause long enough for the timeout until the end.
std::string DecodeByteByByte(const std::string& bytes) {
  KeyDecoder d;
  std::string keys;
  for (char c : bytes) d.Feed(std::string_view(&c, 1), keys);
  d.Timeout(keys);
  return keys;
}

// Printable form of a key string for failure messages.
std::string Show(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "<" + std::to_string(c) + ">";
    }
  }
  return out;
}

struct Case {
  const char* what;
  std::string bytes;
  std::string keys;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Plain keys and control bytes.
      {"letters", "aZ9 ~", "aZ9 ~"},
      {"Enter as CR", "\r", "\r"},
      {"Enter as LF", "\n", "\r"},
      {"Backspace as BS", "\b", "\b"},
      {"Backspace as DEL", "\x7f", "\b"},
      {"Tab", "\t", "\t"},
      {"other control bytes pass", std::string("\x01\x03\x1a", 3), std::string("\x01\x03\x1a", 3)},
      {"NUL is the PC's Ctrl-@", std::string(1, '\0') + "H", X(3) + "H"},
      // xterm and vt100 cursor keys, both normal and application mode.
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", X(kUp) + X(kDown) + X(kRight) + X(kLeft)},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", X(kUp) + X(kDown) + X(kRight) + X(kLeft)},
      {"CSI Home End", "\x1b[H\x1b[F", X(kHome) + X(kEnd)},
      {"SS3 Home End", "\x1bOH\x1bOF", X(kHome) + X(kEnd)},
      {"SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", X(kF1) + X(kF1 + 1) + X(kF1 + 2) + X(kF1 + 3)},
      {"CSI n ~ editing keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
       X(kHome) + X(kIns) + X(kDel) + X(kEnd) + X(kPgUp) + X(kPgDn) + X(kHome) + X(kEnd)},
      {"CSI n ~ F1-F5 (rxvt, vt220)", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       X(kF1) + X(kF1 + 1) + X(kF1 + 2) + X(kF1 + 3) + X(kF1 + 4)},
      {"CSI n ~ F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       X(kF1 + 5) + X(kF1 + 6) + X(kF1 + 7) + X(kF1 + 8) + X(kF1 + 9)},
      {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       X(kF1) + X(kF1 + 1) + X(kF1 + 2) + X(kF1 + 3) + X(kF1 + 4)},
      // Modified keys give the plain key.
      {"xterm modifiers", "\x1b[1;5A\x1b[1;2H\x1b[3;5~\x1b[15;2~\x1b[1;2P",
       X(kUp) + X(kHome) + X(kDel) + X(kF1 + 4) + X(kF1)},
      {"SS3 with a modifier", "\x1bO2P\x1bO5D", X(kF1) + X(kLeft)},
      {"rxvt Shift and Ctrl forms", "\x1b[a\x1bOb\x1b[3$\x1b[5^\x1b[2@",
       X(kUp) + X(kDown) + X(kDel) + X(kPgUp) + X(kIns)},
      {"application keypad", "\x1bOr\x1bOt\x1bOv\x1bOx\x1bOM\x1bOk", "2468\r+"},
      // Typed UTF-8.
      {"accented letters", "\xc3\xa9\xc3\xbc\xc3\x87", "\x82\x81\x80"},
      {"box drawing and blocks", "\xe2\x94\x80\xe2\x94\x82\xe2\x94\x8c\xe2\x94\x94\xe2\x96\x88",
       "\xc4\xb3\xda\xc0\xdb"},
      {"pound, no-break space, house", "\xc2\xa3\xc2\xa0\xe2\x8c\x82", "\x9c\xff\x7f"},
      {"characters without a byte",
       "a\xe2\x82\xac\xe6\x97\xa5\xf0\x9f\x98\x80"
       "b",
       "ab"},
      {"glyphs of control bytes do not act as keys",
       "\xe2\x99\xaa\xe2\x86\x90\xe2\x97\x98\xe2\x98\xba", ""},
      {"C1 controls",
       "\xc2\x9b"
       "A",
       "A"},
      // Malformed UTF-8 is dropped, and the byte that broke it is taken afresh.
      {"lone continuation bytes",
       "\x80\xbf"
       "a",
       "a"},
      {"truncated character",
       "\xc3"
       "a\xe2\x94"
       "b",
       "ab"},
      {"truncated before Escape", "\xe2\x94\x1b[A", X(kUp)},
      {"overlong forms",
       "\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf"
       "z",
       "z"},
      {"surrogates and past U+10FFFF",
       "\xed\xa0\x80\xf4\x90\x80\x80\xf5\x80"
       "z",
       "z"},
      {"bytes never valid",
       "\xfe\xff"
       "z",
       "z"},
      // Escape on its own.
      {"lone Escape", "\x1b", "\x1b"},
      {"two Escapes", "\x1b\x1b", "\x1b\x1b"},
      {"Escape then a sequence", "\x1b\x1b[B", "\x1b" + X(kDown)},
      {"Escape then Enter", "\x1b\r", "\x1b\r"},
      {"Escape then a typed character", "\x1b\xc3\xa9", "\x1b\x82"},
      // Everything unknown is swallowed whole.
      {"unknown CSI n ~", "\x1b[24~\x1b[99~\x1b[27;5;9~x", "x"},
      {"bracketed paste markers", "\x1b[200~hi\x1b[201~", "hi"},
      {"unknown finals", "\x1b[Z\x1b[E\x1b[5n\x1bOZ\x1b[[Zq", "q"},
      {"terminal replies", "\x1b[?1;2c\x1b[<0;10;5M\x1b[>41;1;0c\x1b[12;40R", ""},
      {"rxvt-like end after a private marker", "\x1b[?1$y", ""},
      {"intermediate bytes", "\x1b[1 q\x1b[0\"pk", "k"},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07z", "z"},
      {"OSC and DCS ended by ST", "\x1b]0;title\x1b\\\x1bP1$r0m\x1b\\z", "z"},
      {"string cut by a new sequence", "\x1b]0;ti\x1b[A", X(kUp)},
      {"Alt with a key",
       "\x1bx\x1b\x7f"
       "y",
       "y"},
      {"overlong parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13A\x1b[1234567890123456~w", "w"},
      {"sequence cut by Escape", "\x1b[1;\x1b[A", X(kUp)},
      {"sequence cut by a control byte", "\x1b[12\r\x1bO\t\x1b[[\b", "\r\t\b"},
      {"unfinished sequence at the timeout", "\x1b[1;5", ""},
      {"unfinished string at the timeout", "\x1b]0;abc", ""},
  };
  return cases;
}

TEST(KeyDecoderTest, DecodesTheKeysOfCommonTerminals) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys)) << c.what;
  }
}

TEST(KeyDecoderTest, ReadsSplitAnywhereGiveTheSameKeys) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(Show(DecodeByteByByte(c.bytes)), Show(c.keys)) << c.what;
  }
}

TEST(KeyDecoderTest, TakesTheTerminalsAnswersOutOfTheKeys) {
  struct Answer {
    const char* what;
    std::string bytes;
    int reports;
    int background;  // -1: none; else 0 dark, 1 light
  };
  const Answer answers[] = {
      {"status", "a\x1b[0nb", 1, -1},
      {"status of a faulty terminal", "\x1b[3n", 1, -1},
      {"two at once", "\x1b[0n\x1b[0n", 2, -1},
      {"not a status answer", "\x1b[5n\x1b[0;1n\x1b[?0n", 0, -1},
      {"dark background, ST", "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\\x1b[0n", 1, 0},
      {"light background, BEL", "\x1b]11;rgb:ffff/ffff/dddd\x07", 0, 1},
      {"two hex digits", "\x1b]11;rgb:00/00/00\x07", 0, 0},
      {"no colour", "\x1b]11;?\x07\x1b]11;rgb:00/00\x07\x1b]11;rgb:0g/00/00\x07", 0, -1},
      {"another colour's answer", "\x1b]10;rgb:0000/0000/0000\x1b\\", 0, -1},
      {"too long to be one", "\x1b]11;rgb:0000/0000/0000000000000000000000\x07", 0, -1},
  };
  for (const Answer& a : answers) {
    for (const bool split : {false, true}) {
      KeyDecoder d;
      std::string keys;
      if (split) {
        for (char c : a.bytes) d.Feed(std::string_view(&c, 1), keys);
      } else {
        d.Feed(a.bytes, keys);
      }
      EXPECT_EQ(Show(keys), a.what == std::string("status") ? "ab" : "") << a.what;
      int reports = 0;
      int background = -1;
      for (const KeyDecoder::Answer& got : d.TakeAnswers()) {
        if (got.kind == Kind::Status) {
          ++reports;
        } else {
          EXPECT_EQ(background, -1) << a.what << ": a second colour";
          const auto& c = got.colour;
          background = c.r + c.g + c.b < 0.5 ? 0 : 1;
        }
      }
      EXPECT_EQ(reports, a.reports) << a.what;
      EXPECT_EQ(background, a.background) << a.what;
      EXPECT_TRUE(d.TakeAnswers().empty()) << a.what;
    }
  }
  KeyDecoder d;
  std::string keys;
  d.Feed("\x1b]11;rgb:8000/4000/ffff\x07", keys);
  const auto got = d.TakeAnswers();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].kind, Kind::Background);
  EXPECT_NEAR(got[0].colour.r, 0.5, 0.001);
  EXPECT_NEAR(got[0].colour.g, 0.25, 0.001);
  EXPECT_DOUBLE_EQ(got[0].colour.b, 1.0);
}

TEST(KeyDecoderTest, TakesWhoTheTerminalSaysItIsOutOfTheKeys) {
  using Who = KeyDecoder::Answer::Who;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> who;  // type, version, cartridge; empty: no identity
  };
  const Case cases[] = {
      {"Konsole's kind", "\x1b[>0;115;0c", {0, 115, 0}},
      {"xterm", "\x1b[>41;379;0c", {41, 379, 0}},
      {"VTE", "\x1b[>65;7600;1c", {65, 7600, 1}},
      {"numbers left out", "\x1b[>1c", {1, -1, -1}},
      {"none at all", "\x1b[>c", {-1, -1, -1}},
      {"a fourth number", "\x1b[>1;2;3;4c", {1, 2, 3}},
      {"a huge number", "\x1b[>0;99999999c", {0, 100000, -1}},
      {"the primary attributes", "\x1b[?64;1;2;6;22c", {}},
      {"not a number", "\x1b[>0:1c", {}},
      {"too long to be one", "\x1b[>0;1;2;3;4;5;6;7;8;9c", {}},
  };
  for (const Case& c : cases) {
    for (const bool split : {false, true}) {
      KeyDecoder d;
      std::string keys;
      if (split) {
        for (char b : "x" + c.bytes + "y") d.Feed(std::string_view(&b, 1), keys);
      } else {
        d.Feed("x" + c.bytes + "y", keys);
      }
      EXPECT_EQ(keys, "xy") << c.what;
      const auto got = d.TakeAnswers();
      if (c.who.empty()) {
        EXPECT_TRUE(got.empty()) << c.what;
        continue;
      }
      ASSERT_EQ(got.size(), 1u) << c.what;
      ASSERT_EQ(got[0].kind, Kind::Identity) << c.what;
      const Who& w = got[0].who;
      EXPECT_EQ((std::vector<int>{w.type, w.version, w.cartridge}), c.who) << c.what;
    }
  }
}

TEST(KeyDecoderTest, HandsAnswersOnInTheOrderTheyCame) {
  // GNU screen answers the status query before the colour query that went out first; keys
  // typed meanwhile stay keys, whichever answer they fall between.
  const std::string colour = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  const std::string status = "\x1b[0n";
  struct Order {
    const char* what;
    std::string bytes;
    std::vector<Kind> kinds;
  };
  const Order orders[] = {
      {"colour first", colour + "x" + status, {Kind::Background, Kind::Status}},
      {"status first", status + "x" + colour, {Kind::Status, Kind::Background}},
      {"status, colour, status",
       status + colour + "x" + status,
       {Kind::Status, Kind::Background, Kind::Status}},
  };
  for (const Order& o : orders) {
    for (const bool split : {false, true}) {
      KeyDecoder d;
      std::string keys;
      std::vector<Kind> kinds;
      if (split) {
        for (char c : o.bytes) {
          d.Feed(std::string_view(&c, 1), keys);
          for (const auto& a : d.TakeAnswers()) kinds.push_back(a.kind);
        }
      } else {
        d.Feed(o.bytes, keys);
        for (const auto& a : d.TakeAnswers()) kinds.push_back(a.kind);
      }
      EXPECT_EQ(kinds, o.kinds) << o.what << (split ? ", byte by byte" : "");
      EXPECT_EQ(keys, "x") << o.what;
    }
  }
}

TEST(KeyDecoderTest, EscapeWaitsForTheTimeoutOrTheRestOfItsSequence) {
  KeyDecoder d;
  std::string keys;
  d.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(d.Pending());
  d.Feed("[", keys);
  EXPECT_TRUE(d.Pending());
  d.Feed("A", keys);
  EXPECT_EQ(keys, X(kUp));
  EXPECT_FALSE(d.Pending());

  keys.clear();
  d.Feed("\x1b", keys);
  d.Timeout(keys);
  EXPECT_EQ(keys, "\x1b");
  EXPECT_FALSE(d.Pending());
  // What comes after the timeout is a key of its own, not the end of a sequence.
  d.Feed("[A", keys);
  EXPECT_EQ(keys, "\x1b[A");

  // A timeout with nothing pending changes nothing.
  keys.clear();
  d.Timeout(keys);
  EXPECT_TRUE(keys.empty());
}

TEST(KeyDecoderTest, KnowsWhichUnfinishedBytesMayStillBecomeAnAnswer) {
  // What the terminal backend holds past the escape timeout while an answer is owed: the start
  // of a status, colour or identity answer (CSI >, digits and semicolons), and nothing that can
  // only be a key.
  const std::pair<std::string, bool> cases[] = {
      {"\x1b", true},      {"\x1b[", true},          {"\x1b[0", true},
      {"\x1b[3", true},    {"\x1b]11;rgb:1e", true}, {"\x1b]11;rgb:1e\x1b", true},
      {"\x1b[>", true},    {"\x1b[>0;11", true},     {"\x1b[>41;", true},
      {"", false},         {"\x1b[1", false},        {"\x1b[0;", false},
      {"\x1b[00", false},  {"\x1b[?", false},        {"\x1bO", false},
      {"\x1bP1$r", false}, {"\xc3", false},          {"\x1b[0n", false},
      {"\x1b[>0?", false}, {"\x1b[>0;1 ", false},    {"\x1b[>0;115;0c", false},
  };
  for (const auto& [bytes, may] : cases) {
    KeyDecoder d;
    std::string keys;
    d.Feed(bytes, keys);
    EXPECT_EQ(d.MayBeAnswer(), may) << Show(bytes);
  }
}

TEST(KeyDecoderTest, EscdelaySetsTheTimeoutWithinItsBounds) {
  const std::pair<const char*, int> cases[] = {
      {nullptr, 25},
      {"", 25},
      {"abc", 25},
      {"-5", 25},
      {" 5", 25},
      {"100ms", 25},
      {"0", 1},
      {"1", 1},
      {"100", 100},
      {"1000", 1000},
      {"1001", 1000},
      {"99999", 1000},
      {"99999999999999999999999", 1000},
  };
  for (const auto& [value, ms] : cases)
    EXPECT_EQ(KeyDecoder::EscapeTimeoutMs(value), ms) << (value ? value : "(not set)");
}

TEST(KeyDecoderTest, UnfinishedCharacterIsDroppedAtTheTimeout) {
  KeyDecoder d;
  std::string keys;
  d.Feed("\xe2\x94", keys);
  EXPECT_TRUE(d.Pending());
  d.Timeout(keys);
  d.Feed("\x80", keys);  // the rest of the character, too late
  d.Feed("\xc3\xa9", keys);
  EXPECT_EQ(Show(keys), Show("\x82"));
}

TEST(KeyDecoderTest, NoUnknownSequenceLeaksItsBytes) {
  // Every CSI sequence with parameters and a final byte that is no key must vanish.
  const std::string known_finals = "ABCDHFPQRSabcd~$^@[";
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    std::string seq = "\x1b[";
    const int nparams = static_cast<int>(rng() % 24);
    for (int p = 0; p < nparams; ++p) seq += static_cast<char>(0x30 + rng() % 16);
    char final_byte;
    do {
      final_byte = static_cast<char>(0x40 + rng() % 63);
    } while (known_finals.find(final_byte) != std::string::npos);
    seq += final_byte;
    ASSERT_EQ(Show(Decode(seq)), "") << Show(seq);
  }
}

TEST(KeyDecoderTest, SurvivesGarbageAndRecovers) {
  std::mt19937 rng(42);
  // Runs of random bytes, with Escape and sequence introducers made likely.
  const std::string likely = "\x1b[O;~]P\\\x07\xc3\xe2\xf0\x80";
  for (int round = 0; round < 200; ++round) {
    KeyDecoder d;
    std::string garbage;
    const int len = 1 + static_cast<int>(rng() % 2000);
    for (int i = 0; i < len; ++i) {
      garbage += rng() % 3 == 0 ? likely[rng() % likely.size()] : static_cast<char>(rng() % 256);
    }
    std::string keys;
    d.Feed(garbage, keys);
    // Each byte yields at most one key (two bytes for an extended key, two for ESC + byte).
    EXPECT_LE(keys.size(), 2 * garbage.size());
    d.Timeout(keys);
    EXPECT_FALSE(d.Pending());
    keys.clear();
    d.Feed("\x1b[Bok", keys);
    EXPECT_EQ(Show(keys), Show(X(kDown) + "ok")) << "round " << round;
  }
}

}  // namespace
