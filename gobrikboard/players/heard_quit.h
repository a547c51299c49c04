// A quit asked for during a computer's turn in a game with people, from the key to the question:
// heard while the computer plays, said on the panel at once, kept in the journal where it was
// heard (and given back there in a replay), and taken as the "Q" that begins the person's next
// move. Every step of that handshake is here.
//
// Nothing here fails.
#pragma once

#include "state.h"

namespace gobrik {

// Whether a Q typed now is kept for a person's next move: in a game with people, while the
// computer plays pr.
bool ListensForQuit(const State& g);
// Takes note of a quit asked for during a computer's turn when `typed`, and while one waits says
// on the panel that it will be asked at a person's next move.
void NoteQuit(State& g, bool typed);
// While the computer plays pr in a game with people: takes the keys typed meanwhile and keeps a Q
// among them for the next point where a person can quit.
void HearQuit(State& g);
// At a person's move: whether a quit heard before waits for it, which this takes.
bool TakeWaitingQuit(State& g);

// In play: keeps the mark of a quit heard just now in the journal (one waits that did not before,
// `waiting`).
void KeepHeardQuit(const State& g, bool waiting);
// In a replay, where the computer's keys hear a quit: takes the mark of one heard there.
void GiveHeardQuit(State& g);

}  // namespace gobrik
