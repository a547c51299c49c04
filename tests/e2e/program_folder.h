// A fixture base for end-to-end tests whose program reads and writes files: each test runs its
// program in a fresh scratch folder of its own, removed with everything in it afterwards.
#pragma once

#include <memory>
#include <string>

#include "pty_session.h"
#include "support/scratch_folder.h"

namespace e2e {

template <class Base = ::testing::Test>
class InProgramFolder : public support::InScratchFolder<Base> {
 protected:
  // The bytes of a file in the folder ("" when it cannot be read).
  std::string Bytes(const std::string& name) const {
    return support::ReadBytes((this->dir_ / name).string());
  }

  // Starts `program` in the folder and takes it past its title screen to the menu of the
  // sentence generator.
  std::unique_ptr<PtySession> StartAtMenu(const char* program) {
    Launch l;
    l.program = program;
    l.cwd = this->dir_.string();
    auto s = std::make_unique<PtySession>(l);
    EXPECT_TRUE(s->WaitForText("Press any key to continue"));
    s->Send(" ");
    EXPECT_TRUE(s->WaitForText("Your Choice:"));
    return s;
  }
};

}  // namespace e2e
