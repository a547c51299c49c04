// Keeping unsaved lists when the program is ended from outside (a break, a hang-up, the end of
// input, a termination request): they go into a new data file beside the current one.
//
// Failures: WriteRecovery does not fail itself; the line it returns says where the lists went or
// why they could not be written, and that line goes to standard error.
#pragma once

#include <functional>
#include <string>

namespace blathermill {

struct State;

// The name of the recovery file for `stem` and attempt `n`: "<stem>-RECOVERED.BMD", then
// "<stem>-RECOVERED2.BMD" and so on.
std::string RecoveryName(const std::string& stem, int n);

// Where a recovery file went: `written`, and `name`, the file as the load dialog of this program
// takes it with ".BMD" (the folder as `fn` gave it); or the file tried last and `reason`.
struct Recovered {
  bool written = false;
  std::string name;
  std::string reason;
};

// Writes `data` (the data-file bytes) to a new recovery file beside the data file `fn` (in the
// current folder when `fn` is empty or its folder takes no new file, then in the home folder),
// never replacing a file. The name is cut short where needed so that the load dialog takes it.
Recovered KeepRecovery(const std::string& data, const std::string& fn);
// The same, as the one line for standard error that says where it went, or why it could not be
// written.
std::string WriteRecovery(const std::string& data, const std::string& fn);

// Runs `program` on `g`; when it is ended from outside while `g` holds unsaved changes, the lists
// are written to a recovery file once the terminal is given back, and standard error says where.
void RunKeepingChanges(State& g, const std::function<void(State&)>& program);

}  // namespace blathermill
