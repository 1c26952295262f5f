// A home on a file system without locks (every lock fails with ENOLCK): a
// file the shell holds there is never taken for a leftover by another shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/dos/dos.hpp"
#include "support/lockless_mount.hpp"

namespace {

namespace fs = std::filesystem;
using dos::Error;

class LocklessHome : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zelmnolock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    base = tmpl;
    fs::create_directories(base + "/back");
    fs::create_directories(base + "/mnt");
    std::string why = mount.mount(base + "/back", base + "/mnt");
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override {
    mount.unmount();
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  std::unique_ptr<dos::Dos> shell() const {
    return std::make_unique<dos::Dos>(std::map<char, std::string>{{'C', "/"}, {'D', base + "/mnt"}},
                                      base + "/zelm", base + "/mnt", std::vector<std::string>{});
  }
  bool exists(const std::string& name) const { return fs::exists(base + "/back/" + name); }

  std::string base;
  LocklessMount mount;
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
