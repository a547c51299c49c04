// Records a program keeps for itself: the user's state folder, a file that only grows and whose
// lines reach the disk without the program waiting for it, reading a whole file at once, and a
// small file revised whole by one program at a time.
//
// Failure: StateFolder, ReadBytes, ReviseRecord and RemoveRecord give a Result or an Outcome with
// the reason; an AppendFile keeps its first failure (Ok() false, Reason() the system's words) and
// never ends the program.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "result.h"

namespace titscr {

// The folder for the toolkit's programs' records of this user: $XDG_STATE_HOME/titscr, else
// ~/.local/state/titscr, made private to the user when it is missing; named without the closing
// "/". The home folder and the folder XDG_STATE_HOME stands in are never made (a system account's
// home that does not exist, such as /nonexistent, stays so, even for root). The reason, naming
// the folder, when it cannot be made.
Result<std::string> StateFolder();
// The state folder's name, made or not; empty when neither XDG_STATE_HOME nor HOME says.
std::string StateFolderName();

// The whole regular file `path`, at most `limit` bytes; the system's reason, or that it is longer
// than the limit or no regular file (a FIFO is refused without waiting for a writer), when it
// cannot be read.
Result<std::string> ReadBytes(const std::string& path, std::size_t limit);

// Whether a program holds `path` open as an AppendFile now.
bool InUse(const std::string& path);

// Replaces the small record file `path` (at most `limit` bytes) with what `change` makes of its
// bytes ("" when there is none yet), one program at a time: another that revises a record in the
// same folder meanwhile waits, for a second at most. The new bytes reach the disk in a temporary
// file that is renamed over the old one, so a crash leaves the old file or the new, never a mix.
// The reason when it could not be done; the old file is then as it was.
Outcome ReviseRecord(const std::string& path, std::size_t limit,
                     const std::function<std::string(const std::string&)>& change);
// Removes the record file `path`; the system's reason when it cannot.
Outcome RemoveRecord(const std::string& path);

// A file written only at its end, held by one program at a time. What Append writes is in the
// system at once (a crash of the program loses none of it); Sync has it reach the disk on a
// thread of its own, so that the program never waits for the disk.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  // Closes the file.
  ~AppendFile();

  // Makes the file `path`, which must not exist yet, readable and writable by the user alone,
  // with `first` as its first bytes; a file that cannot take them all (a full disk) is removed
  // again, so that no empty or cut file is left.
  bool Create(const std::string& path, std::string_view first);
  // Opens the existing file `path` to write on at its end, first cutting it to its first `keep`
  // bytes (what follows them is an unfinished last write). Refused when another program holds it.
  bool Continue(const std::string& path, uint64_t keep);
  // Writes `bytes` at the end of the file in one write; nothing once the file has failed.
  void Append(std::string_view bytes);
  // Has what was appended so far reach the disk, soon; requests made while one sync runs are
  // merged into the next.
  void Sync();
  // Waits for the last sync and closes the file; false when anything since the opening failed.
  bool Close();

  bool IsOpen() const { return fd_ >= 0; }
  // Whether nothing has failed since the opening, the system's words for what did, the name.
  bool Ok() const;
  std::string Reason() const;
  const std::string& Name() const { return name_; }
  // The syncs that have reached the disk since the opening.
  int Syncs() const;

 private:
  // Takes the file `fd` opened for `path`: locks it against a second holder.
  bool Hold(int fd);
  // Keeps the failure `err` unless one is kept already.
  void Fail(int err);
  // The sync thread: waits for requests and syncs until told to stop.
  void SyncLoop();

  std::string name_;
  int fd_ = -1;
  mutable std::mutex mutex_;  // guards what the sync thread shares below
  std::condition_variable wake_;
  bool wanted_ = false;  // a sync was asked for and has not started
  bool busy_ = false;    // a sync runs now
  bool stop_ = false;
  int syncs_ = 0;
  std::string error_;
  std::thread syncer_;
};

}  // namespace titscr
