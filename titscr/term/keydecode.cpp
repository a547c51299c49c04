// The terminal input decoder: a small state machine over escape sequences and UTF-8. Anything it
// does not know is swallowed whole, so that no byte of a sequence ever reaches the queue as if
// it had been typed.
#include "keydecode.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "cp437.h"
#include "keys.h"

namespace titscr {
namespace {

constexpr uint8_t kEsc = 0x1B;

// Queues an extended key: 0, then its scan code.
void Extended(uint8_t code, std::string& keys) {
  keys.push_back('\0');
  keys.push_back(static_cast<char>(code));
}

// The scan code of a cursor key by the final letter of its sequence, or 0.
uint8_t CursorScan(uint8_t f) {
  switch (f) {
    case 'A':
    case 'a':  // rxvt: with Shift (CSI) or Ctrl (SS3)
      return scan::Up;
    case 'B':
    case 'b':
      return scan::Down;
    case 'C':
    case 'c':
      return scan::Right;
    case 'D':
    case 'd':
      return scan::Left;
    case 'H':
      return scan::Home;
    case 'F':
      return scan::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(scan::F1 + (f - 'P'));
    default:
      return 0;
  }
}

// The scan code of a "CSI n ~" key by its number, or 0.
uint8_t TildeScan(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::Home;
    case 2:
      return scan::Ins;
    case 3:
      return scan::Del;
    case 4:
    case 8:
      return scan::End;
    case 5:
      return scan::PgUp;
    case 6:
      return scan::PgDn;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return static_cast<uint8_t>(scan::F1 + (n - 11));
  if (n >= 17 && n <= 21) return static_cast<uint8_t>(scan::F1 + 5 + (n - 17));
  return 0;  // F11 and up, the paste markers 200/201 and the rest
}

// The character an application-mode keypad key stands for after SS3, or 0.
char KeypadChar(uint8_t f) {
  if (f >= 'p' && f <= 'y') return static_cast<char>('0' + (f - 'p'));
  switch (f) {
    case 'M':
      return 13;
    case 'X':
      return '=';
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    default:
      return 0;
  }
}

// The byte classes of a control sequence: parameters, intermediates, the final byte.
bool IsParam(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediate(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsFinal(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// The value of 1 to 4 hex digits scaled to 0..1, as colour answers give their components.
std::optional<double> HexComponent(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned v = 0;
  for (char c : digits) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return static_cast<double>(v) / static_cast<double>((1u << (4 * digits.size())) - 1);
}

}  // namespace

int KeyDecoder::EscapeTimeoutMs(const char* escdelay) {
  if (!escdelay || *escdelay < '0' || *escdelay > '9') return kEscapeTimeoutMs;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(escdelay, &end, 10);
  if (*end != '\0') return kEscapeTimeoutMs;
  if (errno == ERANGE) return kMaxEscapeTimeoutMs;
  // Nothing shorter than a millisecond: the rest of a key's sequence may still be on its way.
  return static_cast<int>(std::clamp<long>(ms, 1, kMaxEscapeTimeoutMs));
}

void KeyDecoder::Feed(std::string_view bytes, std::string& keys) {
  for (char c : bytes) Byte(static_cast<uint8_t>(c), keys);
}

std::vector<KeyDecoder::Answer> KeyDecoder::TakeAnswers() {
  return std::exchange(answers_, {});
}

void KeyDecoder::Keep(const Answer& a) {
  if (answers_.size() < kMaxAnswers) answers_.push_back(a);
}

void KeyDecoder::OscByte(uint8_t b) {
  if (osc_len_ < osc_text_.size()) {
    osc_text_[osc_len_++] = static_cast<char>(b);
  } else {
    osc_overflow_ = true;
  }
}

void KeyDecoder::OscEnd() {
  if (!osc_ || osc_overflow_) return;
  std::string_view text(osc_text_.data(), osc_len_);
  constexpr std::string_view kPrefix = "11;rgb:";
  if (!text.starts_with(kPrefix)) return;
  text.remove_prefix(kPrefix.size());
  double c[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? text.find('/') : text.size();
    if (end == std::string_view::npos) return;
    const auto v = HexComponent(text.substr(0, end));
    if (!v) return;
    c[i] = *v;
    text.remove_prefix(i < 2 ? end + 1 : end);
  }
  Keep({Answer::Kind::Background, Rgb{c[0], c[1], c[2]}});
}

bool KeyDecoder::MayBeAnswer() const {
  switch (state_) {
    case State::Esc:
      return true;
    case State::Csi:
      if (overflow_ || intermediate_) return false;
      if (nparams_ > 0 && params_[0] == '>')
        return std::all_of(params_.begin() + 1, params_.begin() + nparams_,
                           [](char c) { return c == ';' || (c >= '0' && c <= '9'); });
      return nparams_ == 0 || (nparams_ == 1 && (params_[0] == '0' || params_[0] == '3'));
    case State::String:
    case State::StringEsc:
      return osc_;
    default:
      return false;
  }
}

void KeyDecoder::Timeout(std::string& keys) {
  if (state_ == State::Esc) keys.push_back(static_cast<char>(kEsc));
  state_ = State::Ground;
}

void KeyDecoder::Byte(uint8_t b, std::string& keys) {
  switch (state_) {
    case State::Ground:
      return Ground(b, keys);
    case State::Esc:
      return Escape(b, keys);
    case State::Csi:
      return Csi(b, keys);
    case State::Ss3:
      return Ss3(b, keys);
    case State::LinuxFn:
      return LinuxFn(b, keys);
    case State::String:
      // OSC, DCS and their kind end with BEL or ST (ESC \); their text is never input.
      if (b == 0x07) {
        state_ = State::Ground;
        OscEnd();
      } else if (b == kEsc) {
        state_ = State::StringEsc;
      } else if (osc_) {
        OscByte(b);
      }
      return;
    case State::StringEsc:
      if (b == '\\') {
        state_ = State::Ground;
        OscEnd();
        return;
      }
      // An Escape that is not ST ends the string and starts something new.
      state_ = State::Esc;
      return Escape(b, keys);
    case State::Utf8:
      return Utf8(b, keys);
  }
}

void KeyDecoder::StartSequence(State s) {
  state_ = s;
  nparams_ = 0;
  overflow_ = false;
  intermediate_ = false;
}

void KeyDecoder::TakeAfresh(uint8_t b, std::string& keys) {
  state_ = State::Ground;
  Ground(b, keys);
}

void KeyDecoder::Ground(uint8_t b, std::string& keys) {
  if (b == kEsc) {
    state_ = State::Esc;
  } else if (b == 0) {
    Extended(scan::Nul, keys);  // Ctrl-@ as the PC gave it; a bare 0 would swallow the next key
  } else if (b == 10) {
    keys.push_back(13);
  } else if (b == 127) {
    keys.push_back(8);
  } else if (b < 0x80) {
    keys.push_back(static_cast<char>(b));
  } else if (b >= 0xC2 && b <= 0xF4) {
    state_ = State::Utf8;
    lead_ = b;
    first_cont_ = true;
    need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    code_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
  }
  // Other bytes above 127 cannot start a UTF-8 character: dropped.
}

void KeyDecoder::Escape(uint8_t b, std::string& keys) {
  switch (b) {
    case '[':
      return StartSequence(State::Csi);
    case 'O':
      return StartSequence(State::Ss3);
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
      state_ = State::String;
      osc_ = b == ']';
      osc_len_ = 0;
      osc_overflow_ = false;
      return;
    case kEsc:
      keys.push_back(static_cast<char>(kEsc));  // the first was a key of its own
      return;
    default:
      break;
  }
  if (b >= 0x20 && b <= 0x7F) {
    state_ = State::Ground;  // Alt with a key: nothing the programs know
    return;
  }
  // A control byte or a character: the Escape was a key of its own.
  keys.push_back(static_cast<char>(kEsc));
  TakeAfresh(b, keys);
}

void KeyDecoder::Csi(uint8_t b, std::string& keys) {
  if (b == '[' && nparams_ == 0 && !overflow_ && !intermediate_) {
    state_ = State::LinuxFn;
    return;
  }
  if (IsParam(b) && !intermediate_) {
    if (nparams_ < params_.size()) {
      params_[nparams_++] = static_cast<char>(b);
    } else {
      overflow_ = true;
    }
    return;
  }
  const bool private_marker = nparams_ > 0 && params_[0] >= '<';
  if (b == '$' && !intermediate_ && !private_marker) {
    // rxvt ends its Shift forms with "$" (CSI 3 $), which the standard counts as intermediate.
    state_ = State::Ground;
    return CsiFinal(b, keys);
  }
  if (IsIntermediate(b) || IsParam(b)) {
    intermediate_ = true;
    return;
  }
  if (IsFinal(b)) {
    state_ = State::Ground;
    return CsiFinal(b, keys);
  }
  TakeAfresh(b, keys);  // not part of a sequence
}

void KeyDecoder::CsiFinal(uint8_t final_byte, std::string& keys) {
  if (overflow_ || intermediate_) return;
  if (final_byte == 'c' && nparams_ > 0 && params_[0] == '>') return Identity();
  if (nparams_ > 0 && params_[0] >= '<') return;  // private replies such as mouse reports
  // Only the first number matters; a modifier after ";" gives the plain key.
  int n = -1;
  for (std::size_t i = 0; i < nparams_ && params_[i] >= '0' && params_[i] <= '9'; ++i)
    n = std::min((n < 0 ? 0 : n * 10) + (params_[i] - '0'), 100000);  // no key has such a number
  if (final_byte == 'n') {
    // A device status report: the answer to the backend's query, never a key.
    if ((n == 0 || n == 3) && nparams_ == 1) Keep({Answer::Kind::Status});
    return;
  }
  uint8_t code = 0;
  switch (final_byte) {
    case '~':
    case '$':
    case '^':  // rxvt's Ctrl forms
    case '@':  // rxvt's Ctrl+Shift forms
      code = TildeScan(n);
      break;
    default:
      // Keys send no number or 1 before a modifier; others are replies such as a cursor report.
      if (n <= 1) code = CursorScan(final_byte);
      break;
  }
  if (code) Extended(code, keys);
}

void KeyDecoder::Identity() {
  Answer::Who who;
  int* const fields[] = {&who.type, &who.version, &who.cartridge};
  std::size_t field = 0;
  for (std::size_t i = 1; i < nparams_; ++i) {
    const char c = params_[i];
    if (c == ';') {
      if (++field == std::size(fields)) break;  // a fourth number: nothing of ours
      continue;
    }
    if (c < '0' || c > '9') return;  // no identity
    int& v = *fields[field];
    v = std::min((v < 0 ? 0 : v * 10) + (c - '0'), 100000);
  }
  Keep({Answer::Kind::Identity, {}, who});
}

void KeyDecoder::Ss3(uint8_t b, std::string& keys) {
  if (IsParam(b)) return;  // a modifier, as some terminals send it (ESC O 5 A)
  if (IsFinal(b)) {
    state_ = State::Ground;
    if (uint8_t code = CursorScan(b)) return Extended(code, keys);
    if (char c = KeypadChar(b)) keys.push_back(c);
    return;
  }
  TakeAfresh(b, keys);
}

void KeyDecoder::LinuxFn(uint8_t b, std::string& keys) {
  state_ = State::Ground;
  if (b >= 'A' && b <= 'E') return Extended(static_cast<uint8_t>(scan::F1 + (b - 'A')), keys);
  if (b >= 0x20 && b <= 0x7E) return;
  Ground(b, keys);
}

void KeyDecoder::Utf8(uint8_t b, std::string& keys) {
  uint8_t lo = 0x80, hi = 0xBF;
  if (first_cont_) {
    // The first continuation byte rules out overlong forms, surrogates and code points past
    // U+10FFFF.
    if (lead_ == 0xE0) lo = 0xA0;
    if (lead_ == 0xED) hi = 0x9F;
    if (lead_ == 0xF0) lo = 0x90;
    if (lead_ == 0xF4) hi = 0x8F;
  }
  if (b < lo || b > hi) {
    return TakeAfresh(b, keys);  // malformed
  }
  first_cont_ = false;
  code_ = (code_ << 6) | (b & 0x3F);
  if (--need_ > 0) return;
  state_ = State::Ground;
  const int cp = UnicodeToCp437(code_);
  // Glyphs of bytes below 32 stand for control keys in the queue (the note for Enter, the
  // arrow for Escape): typing one must not act as that key.
  if (cp >= 32) keys.push_back(static_cast<char>(cp));
}

}  // namespace titscr
