// A fresh shell on a scripted console, with a temporary directory mapped as
// drive D: and made current.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/machine.hpp"
#include "platform/scripted_console.hpp"
#include "startup/shell.hpp"

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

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
