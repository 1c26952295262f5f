// A temporary host directory mapped as drive D: and made current, for tests of
// the DOS services on real files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.hpp"
#include "platform/exec/program_runner.hpp"
#include "support/temp_dir.hpp"

class TempDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::MakeTempDirectory("zelmdos-");
    ASSERT_FALSE(root.empty());
    makeDos();
  }
  void TearDown() override {
    runner.reset();
    dos.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // A fresh Dos over C: = "/" and D: = root, working directory `cwd`, and a
  // program runner over it; the environment's PATH is the test's own unless
  // it gives one.
  void makeDos(const std::string& cwd = "", std::vector<std::string> env = {}) {
    if (env.empty()) env.push_back(testsupport::OwnSearchPath());
    runner.reset();
    dos = std::make_unique<dos::Dos>(std::map<char, std::string>{{'C', "/"}, {'D', root}},
                                     root + "/zelm", cwd.empty() ? root : cwd, std::move(env));
    runner = std::make_unique<dos::ProgramRunner>(*dos);
  }

  std::string host(const std::string& name) const { return root + "/" + name; }
  void write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    std::filesystem::create_directories(std::filesystem::path(host(name)).parent_path());
    std::ofstream(host(name), std::ios::binary) << bytes;
    ::chmod(host(name).c_str(), mode);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void mkdir(const std::string& name) const { std::filesystem::create_directories(host(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(host(name)); }

  // The text of user.DOSATTRIB, or "(none)".
  std::string xattr(const std::string& name) const {
    char buffer[256];
    ssize_t n = ::getxattr(host(name).c_str(), "user.DOSATTRIB", buffer, sizeof buffer);
    return n < 0 ? "(none)" : std::string(buffer, static_cast<std::size_t>(n));
  }
  bool setXattr(const std::string& name, const std::string& value) const {
    return ::setxattr(host(name).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
  }
  // Whether the temporary file system keeps user extended attributes.
  bool xattrsWork() const {
    write(".probe", "");
    bool ok = setXattr(".probe", "0x20");
    ::unlink(host(".probe").c_str());
    return ok;
  }

  std::string root;
  std::unique_ptr<dos::Dos> dos;
  std::unique_ptr<dos::ProgramRunner> runner;
};
