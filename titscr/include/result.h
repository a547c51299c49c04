// What an operation gives back when it may fail without ending the program: its value, or the
// reason it has none. This is how the toolkit and the programs report such failures among
// themselves; what the programs see of the console and the disk keeps its own forms (a Halt ends
// the program, DosError after a directory operation, a text file's sticky state).
//
// Failure: asking a failed Result for its value is a fault of the caller (an assertion).
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace titscr {

// The reason an operation failed, in words for the user's line.
struct Failure {
  std::string why;
};

// Success, or a Failure with its reason. (Not "Status": Xlib takes that name for a macro.)
class [[nodiscard]] Outcome {
 public:
  static Outcome Ok() { return Outcome(); }
  Outcome(Failure f) : failed_(true), why_(std::move(f.why)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // The reason, empty after a success.
  const std::string& why() const { return why_; }

 private:
  Outcome() = default;
  bool failed_ = false;
  std::string why_;
};

// A value, or a Failure with its reason.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure f) : why_(std::move(f.why)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& why() const { return why_; }

  T& operator*() {
    assert(ok());
    return *value_;
  }
  const T& operator*() const {
    assert(ok());
    return *value_;
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

 private:
  std::optional<T> value_;
  std::string why_;
};

}  // namespace titscr
