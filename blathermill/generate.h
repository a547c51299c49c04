// Sentence generation: an endless stream of sentences put together at random from the lists,
// shown at a chosen pace and optionally copied into a text file.
//
// Failures: a copy file that cannot be created or written is reported with one line that names it
// and the system's reason (ReportFailure); the sentences then stop and the lists are untouched.
#pragma once

#include <cstdint>

#include "lists.h"

namespace blathermill {

// Prints sentences, pausing `dt` milliseconds after each, until a key is pressed; with `tf` "Y"
// it first asks for a copy file and writes every sentence there too.
void Go(State& g, int16_t dt, char tf);

}  // namespace blathermill
