// Temporary folders for tests that touch the disk, and small helpers for the files in them.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// A fresh folder under the system's temporary folder, removed with everything in it at the end
// (write permission given back first, in case a test took it away). Throws when it cannot be made.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's absolute path.
  const std::filesystem::path& dir() const { return dir_; }
  // The absolute path of `name` inside the folder.
  std::string operator/(std::string_view name) const { return (dir_ / name).string(); }
  // Writes `bytes` into the file `name` of this folder (or of a folder below it, made as needed).
  std::filesystem::path Write(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path dir_;
};

// A scratch folder that is the current folder while it lives; the old one comes back after.
class CurrentScratchFolder : public ScratchFolder {
 public:
  CurrentScratchFolder();
  ~CurrentScratchFolder();

 private:
  std::filesystem::path old_;
};

// A fixture base that gives each test a folder of its own, `dir_`, of the kind `Folder`.
template <class Folder, class Base>
class WithFolder : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    folder_.emplace();
    dir_ = folder_->dir();
  }
  void TearDown() override {
    folder_.reset();
    Base::TearDown();
  }

  std::filesystem::path dir_;

 private:
  std::optional<Folder> folder_;
};

// Each test with a scratch folder of its own.
template <class Base = ::testing::Test>
using InScratchFolder = WithFolder<ScratchFolder, Base>;
// Each test run inside a scratch folder of its own.
template <class Base = ::testing::Test>
using InsideScratchFolder = WithFolder<CurrentScratchFolder, Base>;

// The whole content of a file ("" when it cannot be read).
std::string ReadBytes(const std::string& path);
// Writes `bytes` into a file, replacing it.
void WriteBytes(const std::string& path, std::string_view bytes);
// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder = ".");
// Sets a file's time of last change to a local date and time.
void SetLocalTime(const std::string& path, int year, int month, int day, int hour, int minute);

// While alive, the process has the permissions of an ordinary user, so that write protection
// applies even when the tests run as root; `folder` is opened up for that user. The saved ids
// stay root's, so the destructor can take them back.
class Unprivileged {
 public:
  explicit Unprivileged(const std::filesystem::path& folder);
  ~Unprivileged();
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

 private:
  static constexpr uid_t kNobody = 65534;
  bool root_;
};

// While alive, files of this process may not grow past `bytes`: a write past it fails even for
// root, where a read-only folder would not. The signal the system raises for it is left as it
// is, so that a test sees the process survive only where the code under test keeps it alive.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes);
  ~SizeLimit();
  SizeLimit(const SizeLimit&) = delete;
  SizeLimit& operator=(const SizeLimit&) = delete;

 private:
  rlimit old_{};
};

}  // namespace support
