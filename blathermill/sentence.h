// One sentence put together at random from the lists, as the sentence stream shows it and the
// command line prints it.
#pragma once

#include <string>

#include "lists.h"

namespace blathermill {

// A subject, a verb, one reason of each set, a full stop and now and then two spaces, a side
// comment and "!"; each part drawn at random from the used entries of its list. Code page 437
// bytes, no line end.
std::string Sentence(const State& g);

}  // namespace blathermill
