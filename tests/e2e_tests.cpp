// The built program in tmux at 80 x 25, as a user meets it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.hpp"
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
    return WrapperPrefix() + binary + " /P=" + home.string() + " " + options;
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
  std::uint64_t read = t.programReadCount();
  t.sendKeys("Enter");  // would dismiss the no-item box, unseen
  ASSERT_TRUE(t.waitInputTaken(read));
  t.resize(80, 25);
  ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
  // Had the first Enter been kept, it would have dismissed the box: this one
  // would open it again from the main menu, and "q" would only close it.
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1) << t.screen();
}

// Nothing else gets a user out of the notice: Ctrl+C ends the shell as Quit
// does, and the line noted for the end (a /P= that could not be used) still
// comes after the terminal is back.
TEST_F(EndToEnd, CtrlCWhileOnlyTheSizeNoticeShowsEndsTheShell) {
  TmuxSession t(start("'/P=" + (home / "missing").string() + "' 2>err"), home.string(), 80, 24);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(
      t.waitFor("Need 80 x 25 cells; have 80 x 24. Enlarge the window, or press Ctrl+C to quit."))
      << t.screen();
  t.sendKeys("C-c");
  EXPECT_EQ(t.waitExit(), 1);
  EXPECT_EQ(t.screen().find("Need 80 x 25"), std::string::npos) << t.screen();
  std::ifstream in(home / "err");
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err, "zelm: /P=" + (home / "missing").string() +
                     " was not used: that directory cannot be made current\n");
}

// Options are host text: an accented directory is the home, an accented link
// file name is that name on the host, and the note of an unused /P= shows the
// accent as typed.
TEST_F(EndToEnd, OptionValuesWithAccentsAreHostNames) {
  fs::create_directory(home / "Men\u00fcs");
  TmuxSession t(start("'/P=" + (home / "Men\u00fcs").string() +
                      "' '/L=liens_\u00e9.dbf' '/P=" + (home / "N\u00f6ne").string() + "' 2>err"),
                home.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("Right");
  t.sendKeys("s");  // the link maker makes the link file
  ASSERT_TRUE(t.waitFor("LINK UTILITY")) << t.screen();
  // The name arrives in upper case; é has no upper case there.
  EXPECT_TRUE(fs::exists(home / "Men\u00fcs" / "LIENS_\u00e9.DBF"));
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);
  std::ifstream in(home / "err");
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err, "zelm: /P=" + (home / "N\u00f6ne").string() +
                     " was not used: that directory cannot be made current\n");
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
  ASSERT_EQ(std::system(("kill -TERM $(cat " + (home / "pid").string() + ")").c_str()), 0);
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
  EXPECT_NE(t.screen().find("zelm-ran-it"), std::string::npos) << t.screen();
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
  // Nor do the rows the run left: the screen cleared for it is in the
  // terminal's own colours, with no grey-on-black bands on a light terminal.
  EXPECT_EQ(t.screenWithColours().find("\x1B[37m"), std::string::npos) << t.screenWithColours();
  EXPECT_EQ(t.screen().find("Zelmmenu Main Menu"), std::string::npos) << t.screen();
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

// Typed on a UTF-8 terminal, é is the PC's 0x82 to the shell and UTF-8 again
// in the host's file name.
TEST_F(EndToEnd, ATitleWithAnAccentIsAUtf8HostName) {
  TmuxSession t(start(), home.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("No Menu Item!"));
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu"));
  t.sendKeys("s");
  ASSERT_TRUE(t.waitFor("ZELMMENU MENU MAKER")) << t.screen();
  for (const char* field : {"caf\u00e9", "echo", "exe"}) {
    t.sendLiteral(field);
    t.sendKeys("Tab");
  }
  ASSERT_TRUE(t.waitFor("CAF\u00e9")) << t.screen();
  t.sendKeys("F2");
  ASSERT_TRUE(t.waitFor("Will you Create Another Menu Item?")) << t.screen();
  t.sendKeys("n");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu"));
  EXPECT_TRUE(fs::exists(home / "CAF\xC3\xA9.ZLM"));
  // Listed by its name, which the DOS side sees in upper case: É is 0x90.
  t.sendKeys("r");
  EXPECT_TRUE(t.waitFor("CAF\u00c9")) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu"));
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);
}

TEST_F(EndToEnd, NotATerminalIsRefusedBeforeDrawing) {
  std::string cmd = binary + " </dev/null >/dev/null 2>" + (home / "err").string();
  int status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

TEST_F(EndToEnd, HelpIsPrintedOnTheNormalScreenWithoutOpeningTheShell) {
  TmuxSession t(binary + " '/?'", home.string());
  ASSERT_TRUE(t.started());
  EXPECT_EQ(t.waitExit(), 0);
  // Still there after the exit: written to the normal screen, not drawn.
  EXPECT_TRUE(t.waitFor("Usage: zelm")) << t.screen();
  EXPECT_TRUE(t.waitFor("~/.local/share/zelmmenu")) << t.screen();
  EXPECT_EQ(t.screen().find("No Menu Item"), std::string::npos) << t.screen();
}

TEST_F(EndToEnd, InformationOptionsNeedNoTerminalAndExitZero) {
  const std::pair<const char*, const char*> rows[] = {{"'/?'", "Usage: zelm"},
                                                      {"-h", "Usage: zelm"},
                                                      {"--help", "Usage: zelm"},
                                                      {"'/P=C:\\' --help", "Usage: zelm"},
                                                      {"--version", "zelm (ZELMMENU) "}};
  for (const auto& [options, shown] : rows) {
    fs::path out = home / "out";
    std::string cmd = binary + " " + options + " </dev/null >" + out.string() + " 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << options;
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind(shown, 0), 0u) << options << ": " << text;
    EXPECT_EQ(text.find('\x1B'), std::string::npos) << options;
  }
}

TEST_F(EndToEnd, ADumbTerminalIsRefusedWithOneLine) {
  TmuxSession t("TERM=dumb " + start() + " 2>err; cat err", home.string());
  ASSERT_TRUE(t.started());
  EXPECT_EQ(t.waitExit(), 0);  // cat's status; the program's is below
  std::string err = t.screen();
  EXPECT_NE(err.find("zelm: the terminal (TERM=dumb) cannot address the cursor"), std::string::npos)
      << err;
  ASSERT_EQ(std::system(
                ("cd " + home.string() + " && TERM=dumb " + start() + " 2>/dev/null; echo $? > rc")
                    .c_str()),
            0);
  std::ifstream rc(home / "rc");
  int status = -1;
  rc >> status;
  EXPECT_EQ(status, 2);
}

namespace {

// Runs the program in an 80 x 25 pseudo-terminal with the tests' own PATH and
// the environment given,
// and returns every byte that it wrote. Each step waits for its text to
// appear in the output and then types its keys.
struct PtyRun {
  std::string output;
  int status = -1;
  bool allStepsSeen = true;
};
PtyRun RunInPty(const std::vector<std::string>& argv,
                const std::vector<std::pair<std::string, std::string>>& env,
                const std::vector<std::pair<std::string, std::string>>& steps) {
  PtyRun run;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const std::string& tools = testsupport::HostToolsDirectory();  // made before the fork
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return run;
  if (pid == 0) {
    setenv("PATH", tools.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  auto readFor = [&](int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) return false;  // the program has ended
      run.output.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  };
  std::size_t from = 0;
  for (const auto& [waitFor, keys] : steps) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (run.output.find(waitFor, from) == std::string::npos &&
           std::chrono::steady_clock::now() < end && readFor(20)) {
    }
    std::size_t at = run.output.find(waitFor, from);
    if (at == std::string::npos) run.allStepsSeen = false;
    from = at == std::string::npos ? run.output.size() : at + waitFor.size();
    if (write(master, keys.data(), keys.size()) < 0) break;
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end && readFor(100)) {
  }
  for (int i = 0; i < 100 && pid > 0; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid = -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(master);
  return run;
}

}  // namespace

// In a locale that is not UTF-8 the terminal may be Latin-1 or plain ASCII:
// nothing above 127 may reach it, and the frames come from the terminal's
// alternate character set. The same screens under a UTF-8 locale are UTF-8.
TEST_F(EndToEnd, ALocaleThatIsNotUtf8GetsOnlySevenBitBytes) {
  const std::vector<std::pair<std::string, std::string>> steps = {{"No Menu Item", "\r"},
                                                                  {"Main Menu", "q"}};
  for (const char* lang : {"C", "en_US.ISO-8859-1"}) {
    PtyRun run = RunInPty(
        {binary, "/P=" + home.string()},
        {{"LANG", lang}, {"LC_ALL", ""}, {"LC_CTYPE", ""}, {"TERM", "xterm-256color"}}, steps);
    EXPECT_TRUE(run.allStepsSeen) << lang;
    EXPECT_EQ(run.status, 1) << lang;
    std::size_t high = 0;
    for (char c : run.output) high += static_cast<unsigned char>(c) > 127 ? 1 : 0;
    EXPECT_EQ(high, 0u) << lang;
    // The desktop's shade and the frames are drawn in the line drawing set.
    EXPECT_NE(run.output.find("\x1B(0aaaa"), std::string::npos) << lang;
    EXPECT_NE(run.output.find("\x1B(0lqqq"), std::string::npos) << lang;
  }
  PtyRun utf8 = RunInPty({binary, "/P=" + home.string()},
                         {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TERM", "xterm-256color"}}, steps);
  EXPECT_EQ(utf8.status, 1);
  EXPECT_NE(utf8.output.find("\u2591\u2591"), std::string::npos);
  EXPECT_EQ(utf8.output.find("\x1B(0"), std::string::npos);
}

// Unknown to terminfo, or not set at all: one warning line as the shell
// starts, and the screen is drawn all the same.
TEST_F(EndToEnd, AnUnknownTerminalTypeIsWarnedOfAndStillDrawn) {
  const std::vector<std::pair<std::string, std::string>> steps = {{"No Menu Item", "\r"},
                                                                  {"Main Menu", "q"}};
  const std::pair<const char*, const char*> rows[] = {
      {"nosuchterm", "zelm: warning: terminal type nosuchterm is unknown"},
      {"", "zelm: warning: TERM is not set"}};
  for (const auto& [term, warning] : rows) {
    PtyRun run = RunInPty({binary, "/P=" + home.string()}, {{"TERM", term}}, steps);
    EXPECT_TRUE(run.allStepsSeen) << term;
    EXPECT_EQ(run.status, 1) << term;
    std::size_t at = run.output.find(warning);
    EXPECT_NE(at, std::string::npos) << term;
    EXPECT_EQ(run.output.find(warning, at + 1), std::string::npos) << "said once: " << term;
  }
  // The help viewer beside the shell says it too.
  std::ofstream(home / "text") << "some text\n";
  std::string viewer = (fs::path(binary).parent_path() / "zavivoz").string();
  PtyRun view = RunInPty({viewer, (home / "text").string()}, {{"TERM", "nosuchterm"}},
                         {{"some text", "\x1B"}});
  EXPECT_TRUE(view.allStepsSeen) << view.output;
  EXPECT_EQ(view.status, 0);
  const std::string warning = "zavivoz: warning: terminal type nosuchterm is unknown";
  std::size_t at = view.output.find(warning);
  EXPECT_NE(at, std::string::npos) << view.output;
  EXPECT_EQ(view.output.find(warning, at + 1), std::string::npos) << view.output;
}
