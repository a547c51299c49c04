// Directory search with DOS wildcards, file times, disk space, paths, the environment, and the
// case-insensitive lookup of names that the old disk system gave every program.
#include "dos.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace titscr {

int DosError = 0;

namespace {

constexpr int kPathNotFound = 3, kAccessDenied = 5, kNoMoreFiles = 18;

// The DOS error code that stands for a failure to read a folder.
int DosCode(int err) {
  if (err == EACCES || err == EPERM) return kAccessDenied;
  return kPathNotFound;
}

// Whether two characters are the same letter in either case (or the same character).
bool SameLetter(char a, char b) {
  return UpCase(a) == UpCase(b);
}

// Whether two names differ at most in letter case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameLetter(a[i], b[i])) return false;
  return true;
}

// Whether one part (name or extension) matches its part of a pattern: "*" any run, "?" any one
// character, letters in either case.
bool PartMatch(std::string_view pat, std::string_view s) {
  std::size_t p = 0, i = 0;
  std::size_t star = std::string_view::npos, from = 0;
  while (i < s.size()) {
    if (p < pat.size() && (pat[p] == '?' || (pat[p] != '*' && SameLetter(pat[p], s[i])))) {
      ++p;
      ++i;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      from = i;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      i = ++from;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// Splits a file name at its last dot into the name part and the extension part.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view s) {
  const auto dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// Packs a moment as local time, the fields in bit ranges from the year down to the second, so
// that packed times order as the moments do.
int64_t PackTime(time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  int64_t v = tm.tm_year + 1900;
  v = v * 16 + (tm.tm_mon + 1);
  v = v * 32 + tm.tm_mday;
  v = v * 32 + tm.tm_hour;
  v = v * 64 + tm.tm_min;
  v = v * 64 + tm.tm_sec;
  return v;
}

// Fills `f` with the next entry of its walk that matches and that its attributes let through;
// false when the folder has no more.
bool NextMatch(SearchRec& f) {
  DIR* d = static_cast<DIR*>(f.handle_);
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) {
      DosError = errno ? DosCode(errno) : kNoMoreFiles;
      return false;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const bool hidden = name.front() == '.';
    if (hidden && !(f.attr_ & Hidden)) continue;
    if (!WildMatch(f.pattern_, name)) continue;
    struct stat st {};
    if (fstatat(dirfd(d), e->d_name, &st, 0) != 0) continue;  // a dangling link is no file
    const bool dir = S_ISDIR(st.st_mode);
    if (dir ? !(f.attr_ & Directory) : !S_ISREG(st.st_mode)) continue;
    f.Name = std::string(name);
    f.Size = static_cast<int64_t>(st.st_size);
    f.Time = PackTime(st.st_mtime);
    f.Attr = dir ? Directory : Archive;
    if (!(st.st_mode & 0222)) f.Attr |= ReadOnly;
    if (hidden) f.Attr |= Hidden;
    DosError = 0;
    return true;
  }
}

// Ends a walk and lets its folder go.
void EndWalk(SearchRec& f) {
  if (f.handle_) closedir(static_cast<DIR*>(f.handle_));
  f.handle_ = nullptr;
}

// Whether a path names anything at all, a dangling link included.
bool Present(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

SearchRec::~SearchRec() {
  EndWalk(*this);
}

bool WildMatch(std::string_view pattern, std::string_view name) {
  // Name and extension are matched apart, each split at its last dot: "*.BMD" takes
  // "my.data.bmd" (name "my.data") but not "data.bmd.bak" (extension "bak") nor "bmd" (no
  // extension). A pattern without a dot has an empty extension part, so it takes only names
  // without one, as the old system did; "*.*" takes every name.
  const auto [pattern_name, pattern_extension] = SplitExtension(pattern);
  const auto [name_part, extension] = SplitExtension(name);
  return PartMatch(pattern_name, name_part) && PartMatch(pattern_extension, extension);
}

void FindFirst(std::string_view pattern, int attr, SearchRec& f) {
  EndWalk(f);
  auto [dir, pat] = SplitPath(pattern);
  f.dir_ = dir.empty() ? std::string(".") : ResolveName(dir);
  f.pattern_ = pat;
  f.attr_ = attr;
  DIR* d = opendir(f.dir_.c_str());
  if (!d) {
    DosError = DosCode(errno);
    return;
  }
  f.handle_ = d;
  if (!NextMatch(f)) EndWalk(f);
}

void FindNext(SearchRec& f) {
  if (!f.handle_) {
    DosError = kNoMoreFiles;
    return;
  }
  if (!NextMatch(f)) EndWalk(f);
}

DateTime Now() {
  DateTime dt;
  UnpackTime(PackTime(std::time(nullptr)), dt);
  return dt;
}

void UnpackTime(int64_t packed, DateTime& dt) {
  dt.Sec = static_cast<int>(packed % 64);
  packed /= 64;
  dt.Min = static_cast<int>(packed % 64);
  packed /= 64;
  dt.Hour = static_cast<int>(packed % 32);
  packed /= 32;
  dt.Day = static_cast<int>(packed % 32);
  packed /= 32;
  dt.Month = static_cast<int>(packed % 16);
  dt.Year = static_cast<int>(packed / 16);
}

#ifdef __EMSCRIPTEN__
// A page's folder lies in the browser's storage: its room is what the browser's estimate says,
// as the page last heard it (-1 while it has not).
EM_JS(double, titscr_storage_free, (), { return Module.page.storageFree(); });
EM_JS(double, titscr_storage_size, (), { return Module.page.storageSize(); });

int64_t DiskFree(int /*drive*/) {
  return static_cast<int64_t>(titscr_storage_free());
}

int64_t DiskSize(int /*drive*/) {
  return static_cast<int64_t>(titscr_storage_size());
}
#else
int64_t DiskFree(int /*drive*/) {
  struct statvfs sv {};
  if (statvfs(".", &sv) != 0) return -1;
  return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
}

int64_t DiskSize(int /*drive*/) {
  struct statvfs sv {};
  if (statvfs(".", &sv) != 0) return -1;
  return static_cast<int64_t>(sv.f_blocks) * static_cast<int64_t>(sv.f_frsize);
}
#endif

std::string FExpand(std::string_view name) {
  std::string full;
  if (!name.empty() && name.front() == '/') {
    full = name;
  } else {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    // A current folder that cannot be named (it was removed): the name still names what it
    // named, so it comes back as given.
    if (ec) return std::string(name);
    full = cwd.string() + "/" + std::string(name);
  }
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto p : parts) {
    out += '/';
    out += p;
  }
  if (out.empty()) return "/";
  if (!name.empty() && name.back() == '/') out += '/';
  return out;
}

std::string FSearch(std::string_view path) {
  const std::string found = ResolveName(path);
  struct stat st {};
  if (found.empty() || stat(found.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return found;
}

std::string NotAFile(std::string_view path) {
  const std::string p(path);
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return lstat(p.c_str(), &st) == 0 ? "a link to nothing" : "";
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

PathParts SplitPath(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, std::string(path)};
  return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

std::string GetEnv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}

std::string ProgramFolder() {
#if defined(TITSCR_WEB_PROGRAM_DIR)
  // A page's program has no file of its own: its data lies where the build put it.
  return TITSCR_WEB_PROGRAM_DIR;
#else
  std::error_code ec;
#if defined(__APPLE__)
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string buf(size, '\0');
  if (_NSGetExecutablePath(buf.data(), &size) != 0) return {};
  const std::filesystem::path exe = std::filesystem::canonical(buf.c_str(), ec);
#else
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
  if (ec) return {};
  return exe.parent_path().string();
#endif
}

std::string ResolveName(std::string_view path) {
  std::string p(path);
  if (p.empty() || Present(p)) return p;
  auto [dir, base] = SplitPath(p);
  if (base.empty() || base == "." || base == "..") return p;
  // The folder may differ in case too; the root and a bare name need no lookup.
  std::string folder = dir;
  if (dir.size() > 1) folder = ResolveName(std::string_view(dir).substr(0, dir.size() - 1)) + "/";
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return p;
  // Of several entries that differ from the name only in case, the first in byte order wins
  // (capitals before small letters: "DATA.BMD" before "Data.bmd" before "data.bmd"), so the same
  // folder always gives the same file whatever order the directory lists them in.
  std::string best;
  bool found = false;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || !SameName(name, base)) continue;
    if (!found || name < best) best = std::string(name);
    found = true;
  }
  closedir(d);
  return found ? folder + best : p;
}

}  // namespace titscr
