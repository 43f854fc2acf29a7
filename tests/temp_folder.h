// TempFolderTest: a test fixture that gives each test a fresh temporary
// folder, dir_, and removes it with all it holds afterwards.

#ifndef BANK_TESTS_TEMP_FOLDER_H_
#define BANK_TESTS_TEMP_FOLDER_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace bank {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bank-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

}  // namespace bank

#endif  // BANK_TESTS_TEMP_FOLDER_H_
