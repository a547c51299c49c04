// Disk services: directory search with DOS wildcards, file times, disk space, paths, the
// environment, and text files with CR LF lines in code page 437 bytes.
//
// Names are matched as the old disk system did, ignoring letter case: a name that does not exist
// as typed finds a file whose name differs from it only in case. An exact match wins.
//
// Failure: the directory search reports through DosError; a text file keeps its first failure
// (Ok() false, Reason() the system's words) until it is opened again; the rest answer with an
// empty result (no such file, no such variable) or a number the system gave.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace titscr {

using PathStr = std::string;  // at most 79 characters where a caller keeps one

// File attributes, as the old disk system numbered them.
constexpr int ReadOnly = 0x01, Hidden = 0x02, Directory = 0x10, Archive = 0x20;

struct SearchRec {
  std::string Name;  // the file's own name, case kept
  int64_t Size = 0;
  int64_t Time = 0;  // packed local time of the last change, for UnpackTime
  int Attr = 0;
  // The walk in progress.
  std::string dir_;
  std::string pattern_;
  int attr_ = 0;  // the attributes asked for
  void* handle_ = nullptr;
  SearchRec() = default;
  SearchRec(const SearchRec&) = delete;
  SearchRec& operator=(const SearchRec&) = delete;
  ~SearchRec();
};

struct DateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0;
};

// 0 after a search call that found an entry, 18 once none is left, another code when the folder
// cannot be read.
extern int DosError;

// Walks the entries of the pattern's folder whose names match its last part ("*" any run within
// the name or the extension part, "?" any one character; case ignored). With attributes 33 only
// regular files come back: no folders, no hidden files (names beginning with ".").
void FindFirst(std::string_view pattern, int attr, SearchRec& f);
void FindNext(SearchRec& f);
// Whether `name` matches a DOS wildcard pattern, ignoring case.
bool WildMatch(std::string_view pattern, std::string_view name);

// The date and time a packed file time stands for.
void UnpackTime(int64_t packed, DateTime& dt);
// The local date and time now.
DateTime Now();

// Free and total bytes of the file system of the current folder.
int64_t DiskFree(int drive);
int64_t DiskSize(int drive);

// The absolute path of `name` with "." and ".." resolved, letter case kept.
std::string FExpand(std::string_view name);
// The path back when a regular file of that name exists (matching case as above), else empty.
std::string FSearch(std::string_view path);
// What `path` names when that is no regular file, links followed: "a folder", "a FIFO", "a
// device", "a socket" or "a link to nothing"; empty for a regular file, or where nothing is.
std::string NotAFile(std::string_view path);
// A path cut after its last "/": the folder with that "/" (empty when there is none) and the name.
struct PathParts {
  std::string folder;
  std::string name;
};
// Splits a path into its folder and its name.
PathParts SplitPath(std::string_view path);
// The value of an environment variable, empty when unset.
std::string GetEnv(std::string_view name);
// The folder of the running program's own executable (links resolved), so that data installed
// beside it is found wherever the whole install was put; empty when the system does not say.
std::string ProgramFolder();
// "a"-"z" become "A"-"Z"; all else is unchanged.
char UpCase(char c);

// The existing file `path` names: the path itself when it exists as typed, else the one entry of
// its folder whose name differs only in letter case, else `path` unchanged.
std::string ResolveName(std::string_view path);

// A text file: one opened and closed inside one operation. Reads and writes bytes; lines end in
// CR LF. A failure is kept: Ok() turns false and Reason() gives the system's words for it.
class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // Names the file the next opening acts on.
  void Assign(std::string_view name);
  // Opens for reading. False (with a reason) when the file cannot be opened.
  bool Reset();
  // Opens `bytes` for reading as though they were a file's, so that a reader of files can be
  // given data held in memory.
  void ResetFrom(std::string_view bytes);
  // What Rewrite does with a symbolic link of that name: replaces the file the link points to and
  // keeps the link, or puts the new file in place of the link itself.
  enum class Link { Follow, Replace };
  // Opens for writing from empty. An existing file is replaced only by Close, through a temporary
  // file in the same folder and a rename, so a failed write leaves the old file intact. A file
  // whose permission bits let nobody write it is write-protected and refused. With Follow, the
  // file keeps its owner, group and mode where the system allows, and one with other hard links,
  // or whose owner the new file cannot take, is rewritten in place from the temporary file, its old
  // bytes kept in a second one until the new ones are on disk and put back should that fail.
  bool Rewrite(Link link = Link::Follow);
  // Opens a file that must not exist yet for writing, in place: never replaces a file, whatever
  // the case of its letters ("File exists" when one is there). A new file that fails is removed.
  bool RewriteNew();
  // Finishes the file; for a written file, flushes it and puts it in place. False when anything
  // since the open failed; a file that failed is not put in place.
  bool Close();
  bool IsOpen() const { return fp_ != nullptr || out_ >= 0 || in_memory_; }

  // Reading. At the end of the file, ReadByte gives 26 (Ctrl-Z).
  bool Eof();
  int ReadByte();
  // Reads one line, as a text file is read into a string of `capacity` characters: the line
  // ends at a CR (an LF right after it is skipped), a byte 26 ends the readable data, and the
  // rest of a longer line is skipped.
  std::string ReadLn(std::size_t capacity = 255);
  // Skips the rest of the line, up to and including the CR and an LF right after it.
  void SkipLine();
  // Skips bytes up to 32, then takes the run of bytes above 32 as a signed decimal number.
  // False when that run is not a number; 0 (and true) at the end of the file.
  bool ReadInt(long& n);

  // Writing. A write that fails (a full disk, a pipe whose reader has gone, the file-size limit)
  // is kept as the file's failure and never ends the program; a break or termination request
  // does, even while a pipe's reader has stopped reading.
  void Write(std::string_view s);
  void WriteLn(std::string_view s = {});
  // Pushes what was written to the file now, so a full disk shows at once.
  bool Flush();

  // Whether nothing has failed since the file was opened, the system's words for what did, and
  // the name assigned.
  bool Ok() const { return error_.empty(); }
  const std::string& Reason() const { return error_; }
  const std::string& Name() const { return name_; }

 private:
  // Keeps the failure `err` unless one is kept already.
  void Fail(int err);
  // Closes what is open and starts a new opening for reading or writing, with no failure kept.
  void Begin(bool writing);
  // Whether bytes can still be read: open for reading and no byte 26 met.
  bool Reading() const { return IsOpen() && !writing_ && !ctrlz_; }
  // The next byte read, or EOF; a failed read is kept as the file's failure.
  int Get();
  // Gives back the byte Get gave last.
  void Unget(int c);
  // Writes out what Write has gathered.
  void WriteOut();
  std::string name_;
  std::string target_;       // where a written file goes at Close
  std::string temp_;         // the temporary file being written, when replacing
  std::FILE* fp_ = nullptr;  // the file being read
  int out_ = -1;             // the file being written
  std::string gathered_;     // written, not yet passed to the file
  std::string mem_;          // the bytes read by ResetFrom
  std::size_t pos_ = 0;
  bool in_memory_ = false;
  bool writing_ = false;
  bool ctrlz_ = false;       // a byte 26 has ended the readable data
  bool created_ = false;     // written in place by RewriteNew: removed again if it fails
  bool keep_links_ = false;  // Rewrite followed links: the file keeps its other names and owner
  std::string error_;
};

}  // namespace titscr
