// The program as `cmake --install` puts it in place, started by a user whose
// home is a scratch directory, in tmux at 80 x 25.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const fs::path& directory) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux missing";
    std::string tmpl = (fs::temp_directory_path() / "zelm-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    const char* build = std::getenv("ZELM_BUILD_DIR");
    fs::path buildDir =
        build != nullptr ? fs::path(build) : fs::absolute(ZelmBinary()).parent_path();
    std::string install = "cmake --install '" + buildDir.string() + "' --prefix '" +
                          (root / "prefix").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    fs::create_directories(root / "user");
    fs::create_directories(root / "work");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The installed shell, as a user with a fresh home starts it.
  std::string command() const {
    return "env -u XDG_DATA_HOME HOME='" + (root / "user").string() + "' '" +
           (root / "prefix/bin/zelm").string() + "'";
  }
  fs::path root;
};

TEST_F(Installed, FirstStartMakesTheMenusInTheUsersDataDirectoryAndNothingBesideTheProgram) {
  std::set<std::string> examples = Names(root / "prefix/share/zelmmenu/examples");
  ASSERT_FALSE(examples.empty());
  std::set<std::string> bin = Names(root / "prefix/bin");
  EXPECT_EQ(bin, (std::set<std::string>{"zavivoz", "zelm", "zelmdos"}));
  EXPECT_EQ(Names(root / "prefix/share/man/man1"),
            (std::set<std::string>{"zavivoz.1.gz", "zelm.1.gz", "zelmdos.1.gz"}));

  TmuxSession t(command(), (root / "work").string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  // The example items are listed: the list comes from the new menu directory.
  for (const std::string& name : examples) {
    EXPECT_TRUE(t.waitFor(name.substr(0, name.size() - 4))) << name << "\n" << t.screen();
  }
  fs::path menus = root / "user/.local/share/zelmmenu";
  EXPECT_EQ(Names(menus), examples);
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("Escape");
  t.sendKeys("Escape");
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_EQ(Names(root / "prefix/bin"), bin);
  EXPECT_TRUE(Names(root / "work").count(".exit-status"));
  EXPECT_EQ(Names(root / "work").size(), 1u);
}

TEST_F(Installed, HelpShowsTheHelpViewerAndEscReturnsToTheMenu) {
  TmuxSession t(command(), (root / "work").string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Help   [Load ZAVIVOZ]")) << t.screen();
  t.sendKeys("End Up Enter");  // Help is the pick above Quit
  ASSERT_TRUE(t.waitFor("ZELMMENU Help")) << t.screen();
  EXPECT_TRUE(t.waitFor("KEYS OF EVERY SCREEN")) << t.screen();
  EXPECT_EQ(t.screen().find("I am unable to find"), std::string::npos) << t.screen();
  t.sendKeys("End");
  ASSERT_TRUE(t.waitFor("EXIT STATUS")) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  EXPECT_EQ(t.screen().find("ZELMMENU Help"), std::string::npos) << t.screen();
  t.sendKeys("Escape");
  t.sendKeys("Escape");
  EXPECT_EQ(t.waitExit(), 1);
}

}  // namespace
