// A fresh shell on a scripted console, with a temporary directory mapped as
// drive D: and made current.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine.hpp"
#include "platform/scripted_console.hpp"
#include "startup/shell.hpp"

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  struct MachineOptions {
    std::size_t heapKb = 256;
    std::size_t emsKb = 1024;
    std::size_t xmsKb = 1024;
    // Without a PATH entry the test's own search path is added.
    std::vector<std::string> environment;
    std::string program;  // host path of the program file; empty: <root>/ZELM
    std::string current;  // host working directory; empty: root
  };
  // Replaces the machine and the shell with fresh ones built from the options,
  // the home, prefix and start directory being D:\.
  void startMachine(const MachineOptions& options);
  // A machine without EMS and XMS whose command processor is the host file
  // `comspec`, with the shell swapping to disk as /D starts it.
  void startSwappingToDisk(const std::string& comspec);

  // Host path of a name inside the temporary directory.
  std::string hostFile(const std::string& name) const { return root + "/" + name; }
  void writeHostFile(const std::string& name, const std::string& bytes) const;
  std::string readHostFile(const std::string& name) const;
  bool hostExists(const std::string& name) const;

  std::string root;  // host path of drive D:
  ScriptedConsole console;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<Shell> shell;
};
