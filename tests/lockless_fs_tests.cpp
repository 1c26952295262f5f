// A home on a file system without locks (every lock fails with ENOLCK): a
// file the shell holds there is never taken for a leftover by another shell.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/dos/dos.hpp"

namespace {

namespace fs = std::filesystem;
using dos::Error;

class LocklessHome : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef ZELM_NOLOCK_FS
    GTEST_SKIP() << "needs libfuse3-dev (tools/deps.sh installs it)";
#else
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
      GTEST_SKIP() << "needs root and /dev/fuse to mount a file system";
    }
    std::string tmpl = (fs::temp_directory_path() / "zelmnolock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    base = tmpl;
    fs::create_directories(base + "/back");
    fs::create_directories(base + "/mnt");
    struct stat before {};
    ASSERT_EQ(::stat((base + "/mnt").c_str(), &before), 0);
    server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
      ::execl(ZELM_NOLOCK_FS, ZELM_NOLOCK_FS, (base + "/back").c_str(), (base + "/mnt").c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Mounted once the directory is on a device of its own.
    for (int i = 0; i < 1000 && !mounted; ++i) {
      struct stat now {};
      mounted = ::stat((base + "/mnt").c_str(), &now) == 0 && now.st_dev != before.st_dev;
      if (!mounted) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!mounted) GTEST_SKIP() << "the file system without locks could not be mounted here";
#endif
  }
  void TearDown() override {
    if (mounted) ::umount2((base + "/mnt").c_str(), MNT_DETACH);
    if (server > 0) {
      if (!mounted) ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
    std::error_code ec;
    if (!base.empty()) fs::remove_all(base, ec);
  }
  std::unique_ptr<dos::Dos> shell() const {
    return std::make_unique<dos::Dos>(std::map<char, std::string>{{'C', "/"}, {'D', base + "/mnt"}},
                                      base + "/zelm", base + "/mnt", std::vector<std::string>{});
  }
  bool exists(const std::string& name) const {
    return fs::exists(base + "/back/" + name);
  }

  std::string base;
  pid_t server = -1;
  bool mounted = false;
};

TEST_F(LocklessHome, AHeldFileIsNeverTakenForALeftoverAndItsShellRemovesIt) {
  std::unique_ptr<dos::Dos> first = shell();
  std::unique_ptr<dos::Dos> second = shell();
  dos::Handle held = -1;
  ASSERT_EQ(first->create("D:\\$$$MENU.ZL$", 0, held), Error::kOk);
  // Nothing tells the second shell that the first holds it: it stays.
  EXPECT_NE(second->clearLeftover("D:\\$$$MENU.ZL$"), Error::kOk);
  EXPECT_TRUE(exists("$$$MENU.ZL$"));
  // Its own shell removes it while it still holds it.
  EXPECT_EQ(first->closeAndErase(held, "D:\\$$$MENU.ZL$"), Error::kOk);
  EXPECT_FALSE(exists("$$$MENU.ZL$"));
  // A file nobody holds cannot be told from a held one either.
  std::ofstream(base + "/back/$$$MENU.ZL$") << "image";
  EXPECT_NE(second->clearLeftover("D:\\$$$MENU.ZL$"), Error::kOk);
  EXPECT_TRUE(exists("$$$MENU.ZL$"));
}

}  // namespace
