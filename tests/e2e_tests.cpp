// The built program in tmux at 80 x 25, as a user meets it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/tmux.hpp"

namespace fs = std::filesystem;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux missing";
    home = fs::temp_directory_path() / ("zelm-e2e-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home);
    binary = fs::absolute(ZelmBinary()).string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(home, ec);
  }
  std::string start(const std::string& options = "") {
    return binary + " /P=" + home.string() + " " + options;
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

TEST_F(EndToEnd, NotATerminalIsRefusedBeforeDrawing) {
  std::string cmd = binary + " </dev/null >/dev/null 2>" + (home / "err").string();
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}
