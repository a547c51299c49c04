// Text from outside the program (a journal, a board or data file, a file name, the environment)
// as it may be echoed: on standard error or on the screen, its control bytes made visible, so
// that nothing it holds acts on the terminal (a title changed, the screen cleared, the
// clipboard written) or on the screen (a bell, the cursor moved).
//
// Failure: none; every byte has a visible form.
#pragma once

#include <string>
#include <string_view>

namespace titscr {

// Where the text is echoed: a line for a terminal that reads UTF-8 (standard error), or the
// screen, whose bytes are code page 437 glyphs.
enum class EchoedOn { Terminal, Screen };

// `text` with each byte that would act instead of showing written as \xHH (two lower-case hex
// digits): the C0 controls and DEL anywhere; for a terminal also the C1 controls (U+0080 to
// U+009F) and every byte that is not part of a well-formed UTF-8 character. The rest is kept,
// so text that holds no such byte comes back as it was, and so does text already made visible.
std::string Visible(std::string_view text, EchoedOn where = EchoedOn::Terminal);

}  // namespace titscr
