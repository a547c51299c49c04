// A fixture base for end-to-end tests whose program reads and writes files: each test runs with a
// fresh temporary folder of its own, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "pty_session.h"

namespace e2e {

template <class Base = ::testing::Test>
class InScratchFolder : public Base {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The bytes of a file in the folder ("" when it cannot be read).
  std::string Bytes(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Starts `program` in the folder and takes it past its title screen to the menu of the
  // sentence generator.
  std::unique_ptr<PtySession> StartAtMenu(const char* program) {
    Launch l;
    l.program = program;
    l.cwd = dir_.string();
    auto s = std::make_unique<PtySession>(l);
    EXPECT_TRUE(s->WaitForText("Press any key to continue"));
    s->Send(" ");
    EXPECT_TRUE(s->WaitForText("Your Choice:"));
    return s;
  }

  std::filesystem::path dir_;
};

}  // namespace e2e
