// The four list editors: each shows the entry numbers in use, asks for one, and creates, changes
// or deletes that entry, until the answer is 0.
//
// Nothing here fails: a reply the editor cannot take is asked again.
#pragma once

#include <cstdint>

#include "lists.h"

namespace blathermill {

// Edits the subjects (list 1).
void Subjects(State& g);
// Edits the verbs (list 2).
void Verbs(State& g);
// Edits reason set c - 2 (list c, 3 to 5).
void Reasons(State& g, int16_t c);
// Edits the side comments.
void Sides(State& g);

}  // namespace blathermill
