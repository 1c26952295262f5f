// The built program in tmux at 80 x 25, as a user meets it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {
// The line of the pane that holds `text`, with the sequences that give it
// colours other than the terminal's own.
std::string LineWith(const std::string& screen, const std::string& text) {
  std::size_t at = screen.find(text);
  if (at == std::string::npos) return {};
  std::size_t begin = screen.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  std::string line = screen.substr(begin, screen.find('\n', at) - begin);
  // Sequences that only say "the terminal's own colours" are no colour.
  for (const char* plain : {"\x1B[39m", "\x1B[49m", "\x1B[0m"}) {
    for (std::size_t p = line.find(plain); p != std::string::npos; p = line.find(plain))
      line.erase(p, std::string_view(plain).size());
  }
  return line;
}
}  // namespace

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

// 80 x 24 is xterm's default size and what tmux leaves of an 80 x 25 window.
TEST_F(EndToEnd, KeysTypedWhileOnlyTheSizeNoticeShowsAreDropped) {
  TmuxSession t(start(), home.string(), 80, 24);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Need 80 x 25 cells; have 80 x 24.")) << t.screen();
  t.sendKeys("Enter");  // would dismiss the no-item box, unseen
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.resize(80, 25);
  ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(t.screen().find("Zelmmenu Main Menu"), std::string::npos) << t.screen();
  t.sendKeys("Enter");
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
  // In the terminal's own colours: no colour sequence on the typed line.
  EXPECT_EQ(LineWith(t.screenWithColours(), "typed-back").find('\x1B'), std::string::npos)
      << t.screenWithColours();
}

TEST_F(EndToEnd, PausedRunThenQuitLeavesPlainColours) {
  TmuxSession t(start() + "; s=$?; printf AFTER-QUIT; (exit $s)", home.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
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
  // Quit: what the user's shell writes next stands at the start of a line of
  // its own below the old prompt, in the terminal's own colours.
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);
  std::string after = LineWith(t.screenWithColours(), "AFTER-QUIT");
  EXPECT_EQ(after, "AFTER-QUIT") << t.screenWithColours();
  EXPECT_EQ(t.screen().find("Zelmmenu Main Menu"), std::string::npos) << t.screen();
  EXPECT_TRUE(fs::exists(home / "ECHO.ZLM"));
  EXPECT_EQ(fs::status(home / "ECHO.ZLM").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(EndToEnd, NotATerminalIsRefusedBeforeDrawing) {
  std::string cmd = binary + " </dev/null >/dev/null 2>" + (home / "err").string();
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}
