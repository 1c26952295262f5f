// The program as `cmake --install` puts it in place, started by a user whose
// home is a scratch directory, in tmux at 80 x 25.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "support/temp_dir.hpp"
#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {
// What an install puts in bin/: the shell, the help viewer, the PC for DOS programs.
const std::set<std::string> kInstalledPrograms = {"zavivoz", "zelm", "zelmdos"};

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
    root = testsupport::MakeTempDirectory("zelm-install-");
    ASSERT_FALSE(root.empty());
    ASSERT_NO_FATAL_FAILURE(install(root / "prefix"));
    fs::create_directories(root / "user");
    fs::create_directories(root / "work");
    // The examples' programs are looked up along the PATH where they run: an
    // `ls` of the test's own says what it was given and where it ran.
    fs::create_directories(root / "tools");
    std::ofstream(root / "tools/ls") << "#!/bin/sh\necho \"ls $* ran in $(pwd)\"\n";
    fs::permissions(root / "tools/ls", fs::perms::owner_all);
  }
  void install(const fs::path& prefix) {
    fs::path buildDir = fs::absolute(ZelmBinary()).parent_path();
    std::string install = "cmake --install '" + buildDir.string() + "' --prefix '" +
                          prefix.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The installed shell, as a user with a fresh home starts it.
  std::string command(const fs::path& prefix = {}, const std::string& options = "") const {
    return "env -u XDG_DATA_HOME HOME='" + (root / "user").string() + "' PATH='" +
           (root / "tools").string() + ":/usr/bin:/bin' '" +
           ((prefix.empty() ? root / "prefix" : prefix) / "bin/zelm").string() + "' " + options;
  }
  std::string read(const fs::path& file) const {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root;
};

TEST_F(Installed, FirstStartMakesTheMenusInTheUsersDataDirectoryAndNothingBesideTheProgram) {
  std::set<std::string> examples = Names(root / "prefix/share/zelmmenu-examples");
  ASSERT_EQ(examples,
            (std::set<std::string>{"LS.ZLM", "SH(EXIT).ZLM", "TOP(Q).ZLM", "VI(ZZ).ZLM"}));
  std::set<std::string> bin = Names(root / "prefix/bin");
  EXPECT_EQ(bin, kInstalledPrograms);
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
  // LS is found along the PATH of this machine and lists the menu's own files.
  t.sendKeys("Home Enter");
  ASSERT_TRUE(t.waitFor("Press any Key to Return to ZELMMENU")) << t.screen();
  EXPECT_TRUE(t.waitFor("ls -F ran in " + menus.string())) << t.screen();
  t.sendKeys("x");
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("Escape");
  t.sendKeys("Escape");
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_EQ(Names(root / "prefix/bin"), bin);
  EXPECT_TRUE(Names(root / "work").count(".exit-status"));
  EXPECT_EQ(Names(root / "work").size(), 1u);
}

// `--prefix ~/.local` puts the examples below the user's own data directory,
// and a /P= that bash did not expand cannot be used: the first start still
// makes the menu directory with the examples and opens on it, never on the
// program's own directory, and once it has ended one line names the /P=.
// Every installed program has its manual page, and each page says who wrote
// it, under what licence, and where problems go, as a distribution asks.
TEST_F(Installed, EveryProgramsManualPageNamesItsBugsAuthorsAndCopyright) {
  for (const std::string& program : kInstalledPrograms) {
    fs::path page = root / "prefix/share/man/man1" / (program + ".1.gz");
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    fs::path text = root / (program + ".1");
    std::string unpack = "gzip -dc '" + page.string() + "' > '" + text.string() + "'";
    ASSERT_EQ(std::system(unpack.c_str()), 0) << unpack;
    std::string troff = read(text);
    for (const char* section : {".SH BUGS", ".SH AUTHORS", ".SH COPYRIGHT"}) {
      EXPECT_NE(troff.find(section), std::string::npos) << program << ": no " << section;
    }
  }
}

TEST_F(Installed, UnderTheUsersOwnPrefixAHomeThatCannotBeUsedFallsBackToTheSeededMenus) {
  fs::path prefix = root / "user/.local";
  ASSERT_NO_FATAL_FAILURE(install(prefix));
  TmuxSession t(command(prefix, "'/P=~/menus' 2>err"), (root / "work").string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  EXPECT_TRUE(t.waitFor("SH(EXIT)")) << t.screen();
  fs::path menus = prefix / "share/zelmmenu";
  EXPECT_EQ(Names(menus), Names(prefix / "share/zelmmenu-examples"));
  EXPECT_EQ(Names(prefix / "bin"), kInstalledPrograms);
  EXPECT_EQ(read(root / "work/err"), "");  // nothing while the screen shows
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_EQ(read(root / "work/err"),
            "zelm: /P=~/menus was not used: that directory cannot be made current\n");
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

// A home whose path has a name without a code-page-437 form is seen through
// its short alias: the menus are the user's, made and listed as for any home.
TEST_F(Installed, AHomeUnderANameWithoutACodePage437FormIsTheUsersMenuDirectory) {
  std::set<std::string> examples = Names(root / "prefix/share/zelmmenu-examples");
  ASSERT_FALSE(examples.empty());
  for (const char* name : {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "\xE7\x94\xA8\xE6\x88\xB7",
                           "\xE2\x82\xAC"
                           "uro"}) {  // Иван, 用户, €uro
    SCOPED_TRACE(name);
    fs::path home = root / name;
    fs::create_directories(home);
    std::string command = "env -u XDG_DATA_HOME HOME='" + home.string() + "' PATH='" +
                          (root / "tools").string() + ":/usr/bin:/bin' '" +
                          (root / "prefix/bin/zelm").string() + "'";
    TmuxSession t(command, (root / "work").string());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
    for (const std::string& item : examples) {
      EXPECT_TRUE(t.waitFor(item.substr(0, item.size() - 4))) << item << "\n" << t.screen();
    }
    EXPECT_EQ(t.screen().find("No Menu Item"), std::string::npos) << t.screen();
    EXPECT_EQ(Names(home / ".local/share/zelmmenu"), examples);
    t.sendKeys("Escape");
    ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
    t.sendKeys("Escape");
    t.sendKeys("Escape");
    EXPECT_EQ(t.waitExit(), 1);
    EXPECT_EQ(Names(root / "prefix/bin"), kInstalledPrograms);
  }
}

}  // namespace
