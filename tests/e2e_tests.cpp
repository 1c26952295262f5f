// The built program in tmux at 80 x 25, as a user meets it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/tmux.hpp"

namespace fs = std::filesystem;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux missing";
    home = fs::temp_directory_path() /
           ("zelm-e2e-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home);
    binary = fs::absolute(ZelmBinary()).string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  // ZELM_WRAPPER runs the program under a tool, for example valgrind.
  std::string start(const std::string& options = "") {
    const char* wrapper = std::getenv("ZELM_WRAPPER");
    std::string prefix = wrapper != nullptr && *wrapper != '\0' ? std::string(wrapper) + " " : "";
    return prefix + binary + " /P=" + home.string() + " " + options;
  }
  fs::path home;
  std::string binary;
};

TEST_F(EndToEnd, FirstStartWithoutItemsLeadsToTheMainMenuAndQuits) {
  TmuxSession t(start(), home.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("No Menu Item! Use the \"SETUP\" option.")) << t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  EXPECT_TRUE(t.waitFor("Run    [Menu Item]"));
  EXPECT_TRUE(t.waitFor("K Free Memory"));
  t.sendKeys("Escape");
  t.sendKeys("Escape");
  EXPECT_EQ(t.waitExit(), 1);
  // The terminal is back on the normal screen: no trace of the shell's screen.
  EXPECT_EQ(t.screen().find("Zelmmenu Main Menu"), std::string::npos) << t.screen();
}

TEST_F(EndToEnd, TooSmallTerminalShowsTheNoticeAndKeepsInput) {
  TmuxSession t(start(), home.string(), 60, 20);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("80")) << t.screen();
  t.sendKeys("Enter");  // dismisses the no-item box while the notice shows
  t.resize(80, 25);
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);
}

TEST_F(EndToEnd, AnUnusableMachineSettingStopsTheStartWithItsName) {
  TmuxSession t("ZELM_HEAP_KB=lots " + start() + " 2>&1", home.string());
  ASSERT_TRUE(t.started());
  EXPECT_EQ(t.waitExit(), 2);
  EXPECT_NE(t.screen().find("ZELM_HEAP_KB"), std::string::npos) << t.screen();
}

TEST_F(EndToEnd, SigtermGivesTheTerminalBack) {
  TmuxSession t("sh -c 'echo $$ > pid; exec " + start() + "'", home.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
  std::system(("kill -TERM $(cat " + (home / "pid").string() + ")").c_str());
  EXPECT_NE(t.waitExit(), -1);
  EXPECT_EQ(t.screen().find("No Menu Item!"), std::string::npos) << t.screen();
  // Back in cooked mode with echo: what is typed shows as typed.
  t.sendLiteral("echo typed-back");
  t.sendKeys("Enter");
  EXPECT_TRUE(t.waitFor("typed-back"));
}

TEST_F(EndToEnd, AMadeItemRunsAndItsOutputStaysUnderThePausePrompt) {
  TmuxSession t(start(), home.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("No Menu Item!"));
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu"));
  t.sendKeys("s");
  ASSERT_TRUE(t.waitFor("ZELMMENU MENU MAKER")) << t.screen();
  for (const char* field : {"echo", "echo", "exe", "c:\\bin", "zelm-ran-it", "y"}) {
    t.sendLiteral(field);
    t.sendKeys("Tab");
  }
  t.sendKeys("F2");
  ASSERT_TRUE(t.waitFor("Will you Create Another Menu Item?")) << t.screen();
  t.sendKeys("n");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu"));
  t.sendKeys("r");
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("Press any Key to Return to ZELMMENU")) << t.screen();
  EXPECT_NE(t.screen().find("ZELM-RAN-IT"), std::string::npos) << t.screen();
  t.sendKeys("x");
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  EXPECT_TRUE(fs::exists(home / "ECHO.ZLM"));
  EXPECT_EQ(fs::status(home / "ECHO.ZLM").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// With its own file on no drive the shell cannot find its home: the message
// stays on the normal screen for the user to read after the shell has ended.
TEST_F(EndToEnd, TheMessageThatTheProgramIsMissingStaysReadable) {
  TmuxSession t("ZELM_DRIVE_C=" + home.string() + " " + start(), home.string());
  ASSERT_TRUE(t.started());
  EXPECT_EQ(t.waitExit(), 0);
  std::string screen = t.screen();
  // tmux drops the blanks that end a row.
  EXPECT_EQ(screen.rfind(" I cannot find ZELM.EXE! If you have renamed it, restore its name!", 0),
            0u)
      << screen;
}

TEST_F(EndToEnd, NotATerminalIsRefusedBeforeDrawing) {
  std::string cmd = binary + " </dev/null >/dev/null 2>" + (home / "err").string();
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}
