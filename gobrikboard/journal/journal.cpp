// Writing and reading the journal's lines: text fields with every byte outside plain ASCII (and
// the blank, "%" and "-") written as %XX, each line closed by a check of what stands before it.
#include "journal.h"

#include <charconv>

namespace gobrik {

namespace {

constexpr std::string_view kMagic = "gobrikboard journal";
// A turn's keys number a few dozen; a line far longer than any game makes is not understood.
constexpr std::size_t kMaxLine = 4096;
// A computer's spin or step longer than this is no pace a game is played at.
constexpr uint64_t kMaxPaceMs = 60'000;

// A 16-bit check of a line, in four hexadecimal digits.
std::string Check(std::string_view content) {
  const uint64_t d = Digest(content);
  const auto folded = static_cast<unsigned>((d ^ (d >> 16) ^ (d >> 32) ^ (d >> 48)) & 0xFFFF);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(4, '0');
  for (int i = 3, v = static_cast<int>(folded); i >= 0; --i, v >>= 4) out[i] = kHex[v & 15];
  return out;
}

// A text field with the bytes a line could not hold plainly written as %XX; "-" for none.
std::string Escape(std::string_view text) {
  if (text.empty()) return "-";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u > ' ' && u < 127 && u != '%' && u != '-') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    }
  }
  return out;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text an escaped field stands for; false when it is not one Escape writes.
bool Unescape(std::string_view field, std::string& text) {
  text.clear();
  if (field == "-") return true;
  if (field.empty()) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto u = static_cast<unsigned char>(field[i]);
    if (u == '%') {
      if (i + 2 >= field.size()) return false;
      const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
      if (hi < 0 || lo < 0) return false;
      const auto b = static_cast<unsigned char>(hi * 16 + lo);
      // A byte written plainly may not come escaped: each text has one way to be written.
      if (b > ' ' && b < 127 && b != '%' && b != '-') return false;
      text.push_back(static_cast<char>(b));
      i += 2;
    } else if (u > ' ' && u < 127 && u != '-') {
      text.push_back(field[i]);
    } else {
      return false;
    }
  }
  return true;
}

// Whether `text` holds a byte below the blank: no typed name does (the name's question ignores
// control keys), and on the panel one would ring or move the cursor.
bool HasControlByte(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < ' ') return true;
  return false;
}

// A line's fields, split at single blanks.
std::vector<std::string_view> Fields(std::string_view content) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = content.find(' ', from);
    out.push_back(content.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

// A whole decimal number without sign or leading zeros, at most `max`.
bool Number(std::string_view s, uint64_t max, uint64_t& n) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size() && n <= max;
}

bool Hex64(std::string_view s, uint64_t& n) {
  if (s.size() != 16) return false;
  n = 0;
  for (const char c : s) {
    const int v = c >= 'a' && c <= 'f' ? c - 'a' + 10 : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (v < 0) return false;
    n = n << 4 | static_cast<uint64_t>(v);
  }
  return true;
}

std::string Hex64(uint64_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, n >>= 4) out[static_cast<std::size_t>(i)] = kHex[n & 15];
  return out;
}

// Reads the journal line by line; each step takes the fields of one sound line.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  titscr::Result<Journal> Read() {
    if (!Header()) return Fail();
    for (;;) {
      if (!Next()) return error_.empty() ? Done() : Fail();
      if (!Turn()) return Fail();
    }
  }

 private:
  // Takes the fields of a line after the header: a turn or the end.
  bool Turn() {
    if (j_.finished) return Refuse("a line after the game's end");
    uint64_t n = 0;
    if (f_[0] == "end") {
      if (f_.size() != 2 || !Number(f_[1], UINT32_MAX, n) || n != j_.turns.size())
        return Refuse("the end line does not count the turns");
      j_.finished = true;
      return true;
    }
    std::string keys;
    if (f_.size() != 2 || !Number(f_[0], UINT32_MAX, n) || !Unescape(f_[1], keys))
      return Refuse("not a turn line");
    if (n != j_.turns.size() + 1) return Refuse("turn " + std::to_string(n) + " out of order");
    j_.turns.push_back(std::move(keys));
    return true;
  }

  // Takes the next whole line into f_; false at the end of the whole lines (or on a fault, with
  // the error set).
  bool Next() {
    const std::size_t end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos) return false;  // none, or the cut-off last one
    const std::string_view line = bytes_.substr(pos_, end - pos_);
    ++line_;
    if (line.size() > kMaxLine) return Refuse("a line too long");
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string_view::npos || line.substr(blank + 1) != Check(line.substr(0, blank)))
      return Refuse("damaged (its check fails)");
    f_ = Fields(line.substr(0, blank));
    pos_ = end + 1;
    j_.sound_bytes = pos_;
    return true;
  }

  // Takes the next line, which must be a header line called `name` with `count` fields in all.
  bool Expect(std::string_view name, std::size_t count) {
    if (!Next())
      return error_.empty() && Refuse("the header ends before its " + std::string(name) + " line");
    if (f_[0] != name || f_.size() != count)
      return Refuse("not the " + std::string(name) + " line");
    return true;
  }

  bool Header() {
    JournalHeader& h = j_.header;
    if (!bytes_.starts_with(kMagic)) {
      line_ = 1;
      return Refuse("not a gobrikboard journal");
    }
    if (!Next()) return error_.empty() && Refuse("the header ends before its first line");
    uint64_t v = 0;
    if (f_.size() != 3 || f_[0] != "gobrikboard" || f_[1] != "journal" ||
        !Number(f_[2], 1000000, v) || v == 0)
      return Refuse("not a gobrikboard journal");
    if (v > static_cast<uint64_t>(kJournalVersion))
      return Refuse("written in a newer format (version " + std::to_string(v) +
                    ") than this gobrikboard reads (version " + std::to_string(kJournalVersion) +
                    ")");
    h.version = static_cast<int>(v);
    if (!Expect("program", 2) || !Unescape(f_[1], h.program)) return Bad("program");
    if (!Expect("seed", 2) || !Number(f_[1], UINT64_MAX, h.seed)) return Bad("seed");
    if (!Expect("board", 4) || !Number(f_[1], UINT32_MAX, h.board_size) ||
        !Hex64(f_[2], h.board_digest) || !Unescape(f_[3], h.board) || h.board.empty())
      return Bad("board");
    uint64_t np = 0;
    if (!Expect("players", 2) || !Number(f_[1], kPlayers, np) || np < 2) return Bad("players");
    h.np = static_cast<int>(np);
    for (int i = 1; i <= h.np; ++i) {
      uint64_t k = 0;
      if (!Expect("player", 4) || !Number(f_[1], kPlayers, k) || k != static_cast<uint64_t>(i) ||
          (f_[2] != "person" && f_[2] != "computer") || !Unescape(f_[3], h.names[i]) ||
          h.names[i].empty() || h.names[i].size() > 10 || HasControlByte(h.names[i]))
        return Bad("player");
      h.cpu[i] = f_[2] == "computer";
    }
    if (h.version < 2) return true;
    uint64_t strength = 0, spin = 0, step = 0;
    if (!Expect("computers", 4) || !Number(f_[1], kStrongest, strength) || strength < kWeakest ||
        !Number(f_[2], kMaxPaceMs, spin) || !Number(f_[3], kMaxPaceMs, step))
      return Bad("computers");
    h.strength = static_cast<int>(strength);
    h.spin_ms = static_cast<int>(spin);
    h.step_ms = static_cast<int>(step);
    return true;
  }

  // The error for a header line that was there but not understood.
  bool Bad(std::string_view what) {
    return Refuse("its " + std::string(what) + " line is not understood");
  }

  // Keeps `why` as the error, at the line read last, unless one is kept already; false.
  bool Refuse(const std::string& why) {
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + why;
    return false;
  }
  titscr::Result<Journal> Fail() { return titscr::Failure{error_}; }
  titscr::Result<Journal> Done() { return std::move(j_); }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int line_ = 0;
  std::vector<std::string_view> f_;
  Journal j_;
  std::string error_;  // the first thing not understood, with its line
};

}  // namespace

uint64_t Digest(std::string_view bytes) {
  uint64_t h = 14695981039346656037ULL;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ULL;
  }
  return h;
}

std::string FormatLine(std::string_view content) {
  return std::string(content) + ' ' + Check(content) + '\n';
}

std::string FormatHeader(const JournalHeader& h) {
  std::string out = FormatLine(std::string(kMagic) + ' ' + std::to_string(h.version));
  out += FormatLine("program " + Escape(h.program));
  out += FormatLine("seed " + std::to_string(h.seed));
  out += FormatLine("board " + std::to_string(h.board_size) + ' ' + Hex64(h.board_digest) + ' ' +
                    Escape(h.board));
  out += FormatLine("players " + std::to_string(h.np));
  for (int i = 1; i <= h.np; ++i)
    out += FormatLine("player " + std::to_string(i) + (h.cpu[i] ? " computer " : " person ") +
                      Escape(h.names[i]));
  if (h.version >= 2)
    out += FormatLine("computers " + std::to_string(h.strength) + ' ' + std::to_string(h.spin_ms) +
                      ' ' + std::to_string(h.step_ms));
  return out;
}

std::string FormatTurn(int n, std::string_view keys) {
  return FormatLine(std::to_string(n) + ' ' + Escape(keys));
}

std::string FormatFinished(int turns) {
  return FormatLine("end " + std::to_string(turns));
}

titscr::Result<Journal> ParseJournal(std::string_view bytes) {
  return Reader(bytes).Read();
}

}  // namespace gobrik
