// Internal header, not installed.
// The decoder from the bytes a terminal sends to the key codes of the queue: ordinary keys as
// their code page 437 byte, extended keys as 0 followed by the scan code. It knows the escape
// sequences of the common terminals (xterm, vt100/220, rxvt, the Linux console) and takes typed
// UTF-8. It has no clock: the caller says when the escape timeout has passed. The terminal's
// answers to the backend's status, colour and identity queries are taken out of the input and
// handed on as typed answers in the order they came, never queued as keys.
//
// Failure: none; bytes that make no key (an unknown sequence, broken UTF-8) are dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace titscr {

class KeyDecoder {
 public:
  // How long after its last byte a pending Escape stands for the Escape key, unless ESCDELAY
  // says otherwise, and the longest wait ESCDELAY may ask for.
  static constexpr int kEscapeTimeoutMs = 25;
  static constexpr int kMaxEscapeTimeoutMs = 1000;

  // The escape timeout for a value of ESCDELAY (milliseconds, as curses reads it; null when it is
  // not set): the default for anything but a whole number, held within 1 ms and the maximum.
  static int EscapeTimeoutMs(const char* escdelay);

  // Decodes `bytes`, appending the keys they complete to `keys`. A sequence may be split across
  // calls; what it has not finished is kept (a bounded amount).
  void Feed(std::string_view bytes, std::string& keys);
  // No byte came within the escape timeout: a lone Escape is the Escape key, an unfinished
  // sequence or character is dropped.
  void Timeout(std::string& keys);
  // Whether bytes wait for what follows them, so that Timeout would change something.
  bool Pending() const { return state_ != State::Ground; }
  // Whether the bytes waiting could begin one of the answers (ESC, CSI with nothing but a 0 or
  // a 3, CSI > with digits and semicolons, an OSC string): while an answer is owed they must wait
  // past the escape timeout, or a split answer would turn into keys.
  bool MayBeAnswer() const;

  // A colour as a terminal reports it, each component from 0 to 1.
  struct Rgb {
    double r = 0, g = 0, b = 0;
  };
  // A terminal's answer to one of the backend's queries.
  struct Answer {
    enum class Kind {
      Status,      // a device status report ("CSI 0 n", or "CSI 3 n" from a faulty terminal)
      Background,  // the default background colour ("OSC 11 ; rgb:R/G/B")
      Identity,    // who the terminal is ("CSI > type ; version ; cartridge c")
    };
    // The numbers of an identity answer; -1 for one it leaves out.
    struct Who {
      int type = -1, version = -1, cartridge = -1;
    };
    Kind kind;
    Rgb colour{};  // for Background
    Who who{};     // for Identity
  };
  // The most answers kept until taken; a terminal sending more is sending nonsense.
  static constexpr std::size_t kMaxAnswers = 256;
  // The answers decoded since the last call, in the order they came.
  std::vector<Answer> TakeAnswers();

 private:
  enum class State { Ground, Esc, Csi, Ss3, LinuxFn, String, StringEsc, Utf8 };

  // Takes one byte in the current state; the others take one byte in theirs.
  void Byte(uint8_t b, std::string& keys);
  void Ground(uint8_t b, std::string& keys);
  void Escape(uint8_t b, std::string& keys);
  void Csi(uint8_t b, std::string& keys);
  // The key a finished CSI sequence stands for, if any.
  void CsiFinal(uint8_t final_byte, std::string& keys);
  // Takes the identity answer the finished CSI sequence's parameters hold.
  void Identity();
  void Ss3(uint8_t b, std::string& keys);
  void LinuxFn(uint8_t b, std::string& keys);
  void Utf8(uint8_t b, std::string& keys);
  // Drops the sequence or character in progress, unfinished, and takes `b` as in the ground state.
  void TakeAfresh(uint8_t b, std::string& keys);
  // Keeps one byte of an OSC string's text, as far as the buffer holds.
  void OscByte(uint8_t b);
  // An OSC string has ended: takes a background colour answer out of it.
  void OscEnd();
  // Keeps an answer for TakeAnswers, as far as there is room.
  void Keep(const Answer& a);
  // Starts a control sequence with no parameters collected yet.
  void StartSequence(State s);

  State state_ = State::Ground;
  // Parameter bytes of the current sequence; a longer one is only marked and swallowed.
  std::array<char, 16> params_{};
  std::size_t nparams_ = 0;
  bool overflow_ = false;
  bool intermediate_ = false;
  // The UTF-8 character being collected.
  char32_t code_ = 0;
  int need_ = 0;
  uint8_t lead_ = 0;
  bool first_cont_ = false;
  // The text of the OSC string being read (other strings are not kept).
  bool osc_ = false;
  std::array<char, 32> osc_text_{};
  std::size_t osc_len_ = 0;
  bool osc_overflow_ = false;
  // Answers found and not taken yet.
  std::vector<Answer> answers_;
};

}  // namespace titscr
