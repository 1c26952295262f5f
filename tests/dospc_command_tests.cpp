// The PC's command processor: command lines and batch files run as DOS's
// COMMAND.COM runs them, on a fresh drive D:, with their exact output and
// the files they leave; then the bad inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "dospc/command_run.hpp"
#include "support/temp_drive.hpp"

namespace fs = std::filesystem;

namespace {

class Command : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    dos->setShortNames(true);
  }
  // A helper program of the tests' own copied to D:.
  void program(const std::string& name) {
    fs::copy_file(std::string(ZELM_DOS_CORPUS) + "/command/" + name, host(name));
  }
  dospc::CommandResult run(const std::string& line, const std::string& keys = "",
                           int keysAfterChecks = 0) {
    dospc::CommandRequest request;
    request.line = line;
    request.keys = keys;
    request.keysAfterChecks = keysAfterChecks;
    request.variables = {"COMSPEC=C:\\COMMAND.COM", "PATH=D:\\BIN", "PROMPT=$P$G"};
    return dospc::RunCommandLine(*dos, request);
  }
  // Every file left on D:, by its name below the drive.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file()) out[fs::relative(entry.path(), root).string()] = read(fs::relative(entry.path(), root).string());
    }
    return out;
  }
};

TEST_F(Command, Smoke) {
  program("UPCASE.COM");
  dospc::CommandResult r = run("VER");
  EXPECT_EQ(r.output, "\r\nMS-DOS Version 5.00\r\n\r\n") << r.message;
  r = run("ECHO hello | UPCASE");
  EXPECT_EQ(r.output, "HELLO\r\n") << r.message;
  write("T.BAT", "@echo off\r\necho one %1\r\nset X=5\r\necho %X%\r\n");
  r = run("T.BAT a");
  EXPECT_EQ(r.output, "one a\r\n5\r\n") << r.message;
}

}  // namespace
