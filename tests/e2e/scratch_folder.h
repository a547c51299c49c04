// A fixture base for end-to-end tests whose program reads and writes files: each test runs with a
// fresh temporary folder of its own, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

  std::filesystem::path dir_;
};

}  // namespace e2e
