// The line to the terminal: paced frames, the bytes that go at once, and the answers that come
// back.
#include "link.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "line.h"

namespace titscr {
namespace {

// How long, once the status answer is in, the first frame waits on for a colour answer still
// owed: GNU screen answers the status query itself and passes the colour query on to the
// terminal around it, whose answer comes a moment later.
constexpr uint64_t kColourGraceMs = 20;

}  // namespace

void TerminalLink::Write(std::string_view bytes) {
  if (const std::size_t left = out_.Write(bytes))
    trace_.Event("write-abandoned", left, " bytes the terminal did not take");
}

void TerminalLink::WriteAtOnce(std::string_view bytes) {
  if (!bytes.empty()) trace_.Bytes("sent-at-once", bytes);
  Write(bytes);
}

void TerminalLink::Send(std::string bytes, bool query_alone) {
  if (bytes.empty() && !query_alone) return;
  if (!prefix_.empty()) bytes.insert(0, std::exchange(prefix_, {}));
  const bool asks = pacer_.Asks();
  if (asks) bytes += kStatusQuery;
  trace_.Bytes(asks ? "sent" : "sent-unasked", bytes);
  Write(bytes);
  if (asks) {
    pacer_.Sent(bytes.size(), MicrosNow());
  } else {
    pacer_.Wrote(bytes.size(), MicrosNow());
  }
}

uint64_t TerminalLink::OwedUntilMs() const {
  if (pacer_.owed() == 0) return 0;
  // One that has not answered yet may never: its answers are not waited for beyond their due.
  if (pacer_.answers() != Pacer::Answers::Yes) return DueMs();
  return std::max(DueMs(), UpToMs(pacer_.last_asked()) + kSlowestAnswerMs);
}

void TerminalLink::ExpireQuery() {
  if (pacer_.answers() == Pacer::Answers::Never)
    pacer_.Queued(DriverQueued(STDOUT_FILENO), MicrosNow());
  const Pacer::Expiry e = pacer_.Expire(MicrosNow());
  if (e == Pacer::Expiry::GaveUp) {
    trace_.Event("query-lost", "the terminal never answers: not asked again");
  } else if (e == Pacer::Expiry::Quiet) {
    trace_.Event("query-lost", "the terminal has gone quiet: not asked until it answers again");
  } else if (e == Pacer::Expiry::Lost) {
    trace_.Event("query-lost", "owed ", pacer_.owed());
  }
}

void TerminalLink::TakeAnswers() {
  for (const KeyDecoder::Answer& a : input_.TakeAnswers()) {
    if (a.kind == KeyDecoder::Answer::Kind::Background) {
      // Black and a dark default look the same, so a late answer may still switch them.
      const auto dark = background_.Take(a.colour);
      // Light after a stand-in said dark: the whole screen goes out again.
      if (dark && renderer_.SetDarkDefault(*dark)) behind_ = true;
      trace_.Event("answer-colour", !dark ? "not asked for" : *dark ? "dark" : "light");
      continue;
    }
    if (a.kind == KeyDecoder::Answer::Kind::Identity) {
      const auto shades = identity_.Take(a.who);
      // Sixteen colours after the first frame went out in eight: the whole screen goes again.
      if (shades && renderer_.TakeShades(*shades)) behind_ = true;
      trace_.Event("answer-identity", a.who.type, ";", a.who.version, ";", a.who.cartridge,
                   shades ? ": sixteen colours" : ": its colours as its entry says");
      continue;
    }
    const Pacer::Taken t = pacer_.Answered(MicrosNow());
    if (t == Pacer::Taken::Late) {
      trace_.Event("answer-status", "late, owed ", pacer_.owed());
    } else if (t == Pacer::Taken::Freed) {
      trace_.Event("answer-status", "line free");
    } else {
      trace_.Event("answer-status", "line free; speed learnt ", static_cast<long>(pacer_.rate()),
                   " bytes/s, parts of ", pacer_.PartBudget(), " bytes");
    }
  }
}

void TerminalLink::AwaitAnswer(uint64_t deadline, bool colour) {
  while (pacer_.owed() > 0 || (colour && background_.Awaited())) {
    const uint64_t now = MonotonicMs();
    if (now >= deadline) return;
    if (!TerminalInput::Own()) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<uint64_t>(deadline - now, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    if (!(p.revents & POLLIN)) return;  // hung up
    std::string decoded;
    if (input_.Read(512, MonotonicMs(), decoded) <= 0) return;
    trace_.Bytes("received", input_.last_bytes());
    delivery_.Hold(std::move(decoded));
    TakeAnswers();
  }
}

void TerminalLink::AwaitStartup(uint64_t deadline, bool dark_when_silent) {
  AwaitAnswer(deadline);
  // Where erasing does not fill with black, the colour answer saves most of the first frame,
  // and COLORFGBG stands in for one that does not come. Elsewhere black drawn as black is right
  // whatever the theme, and a stale COLORFGBG could only make it wrong.
  if (background_.Awaited() && !renderer_.ErasesInPen())
    AwaitAnswer(std::min(deadline, MonotonicMs() + kColourGraceMs), true);
  if (background_.Awaited() && !renderer_.ErasesInPen()) {
    const auto dark = BackgroundProbe::DarkByColorFgBg(std::getenv("COLORFGBG"));
    if (dark ? *dark : dark_when_silent) renderer_.SetDarkDefault(true);
    trace_.Event("colour-unanswered",
                 dark               ? (*dark ? "COLORFGBG says dark" : "COLORFGBG says light")
                 : dark_when_silent ? "nothing says: taken as dark in GNU screen"
                                    : "COLORFGBG says nothing: black stays black");
  }
  ExpireQuery();
}

}  // namespace titscr
