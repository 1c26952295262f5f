// Every program the tests start makes its menu directory in a data directory
// of the test run's own, never in the home of whoever runs the tests: a first
// start makes $XDG_DATA_HOME/zelmmenu whatever /P= says.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.hpp"

namespace {

class PrivateDataHome : public ::testing::Environment {
 public:
  void SetUp() override {
    directory_ = testsupport::MakeTempDirectory("zelm-tests-data-");
    ASSERT_FALSE(directory_.empty());
    setenv("XDG_DATA_HOME", directory_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }

 private:
  std::string directory_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateDataHome =
    ::testing::AddGlobalTestEnvironment(new PrivateDataHome);

}  // namespace
