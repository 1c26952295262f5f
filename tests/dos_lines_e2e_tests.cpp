// DOS programs on the command processor's lines, end to end: the shell in
// tmux runs lines in the DOS window and items under /N, and zelmdos runs the
// DOS programs in them within the host shell's line, so its redirections,
// pipes and separators apply around them. A DOS program's last screen stays
// under the window's key prompt as the program left it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "support/records.hpp"
#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKeyPrompt = "Press any Key to Return to the DOS Window";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

class DosLines : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux missing";
#ifndef ZELM_DOS_PROGRAMS
    GTEST_SKIP() << "no DOS programs (nasm missing)";
#else
    // Short: the shell keeps at most 80 characters of its home directory.
    static int counter = 0;
    home = fs::temp_directory_path() /
           ("zelm-doslines-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(home);
    fs::create_directories(home);
    for (const char* program : {"TAILOUT.COM", "COPYIN.COM", "COLOURS.COM"}) {
      fs::copy_file(fs::path(ZELM_DOS_PROGRAMS) / program, home / program);
    }
#endif
  }
  void TearDown() override {
    std::error_code ec;
    if (!home.empty()) fs::remove_all(home, ec);
  }

  // The shell in tmux, with D: over the home directory.
  std::unique_ptr<TmuxSession> launch(const std::string& options = "",
                                      const std::string& environment = "") {
    std::string command = environment + " ZELM_DRIVE_D=" + home.string() + " " + WrapperPrefix() +
                          fs::absolute(ZelmBinary()).string() + " /P=" + home.string() + " " +
                          options;
    return std::make_unique<TmuxSession>(command, home.string());
  }

  // Opens the DOS window from the first start's box.
  void openDosWindow(TmuxSession& t) {
    ASSERT_TRUE(t.waitFor("No Menu Item!")) << t.screen();
    t.sendKeys("Enter");
    ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
    t.sendKeys("Right");
    t.sendKeys("w");
    ASSERT_TRUE(t.waitFor("Enter A DOS Command")) << t.screen();
  }

  // Types a line in the DOS window and waits for the key prompt after it.
  // The window goes first, and the normal screen the run starts on may still
  // show the line and key prompt of the run before: the prompt counts once the
  // screen shows this line, echoed at its top, without the window. A line that
  // is one DOS program alone shows that program's screen instead of the echo.
  void runLine(TmuxSession& t, const std::string& line, bool echoedLine = true) {
    t.sendLiteral(line);
    t.sendKeys("Enter");
    std::string echoed = echoedLine ? line.substr(0, 24) : std::string();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string screen = t.screen();
    while (!(screen.find("Enter A DOS Command") == std::string::npos &&
             screen.find(echoed) != std::string::npos &&
             screen.find(kKeyPrompt) != std::string::npos) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      screen = t.screen();
    }
    ASSERT_EQ(screen.find("Enter A DOS Command"), std::string::npos) << screen;
    ASSERT_NE(screen.find(echoed), std::string::npos) << screen;
    ASSERT_NE(screen.find(kKeyPrompt), std::string::npos) << screen;
  }

  void backToWindow(TmuxSession& t) {
    t.sendKeys("x");
    ASSERT_TRUE(t.waitFor("Enter A DOS Command")) << t.screen();
  }

  fs::path home;
};

TEST_F(DosLines, TheDosWindowsLinesRedirectAndPipeAroundDosPrograms) {
  std::ofstream(home / "IN.TXT") << "in\n";
  std::ofstream(home / "SAY.BAT", std::ios::binary) << "@ECHO OFF\r\nECHO batch %1\r\n";
  auto t = launch();
  openDosWindow(*t);
  struct Case {
    const char* line;
    const char* file;  // what the line writes, and what the file then holds
    const char* holds;
  };
  const Case cases[] = {
      // A DOS path in the program's own words stays a DOS path.
      {"D:\\TAILOUT.COM -2 D:\\IN.TXT > D:\\OUT.TXT", "OUT.TXT", "[ -2 D:\\IN.TXT]\r\n"},
      {"echo abc | D:\\COPYIN.COM > D:\\PIPE.TXT", "PIPE.TXT", "abc\n"},
      // Two DOS programs in a pipe, appending.
      {"D:\\TAILOUT.COM a b | D:\\COPYIN.COM >> D:\\OUT.TXT", "OUT.TXT",
       "[ -2 D:\\IN.TXT]\r\n[ a b]\r\n"},
      {"D:\\COPYIN.COM < D:\\IN.TXT > D:\\COPY.TXT", "COPY.TXT", "in\n"},
      // A batch file on the PC's command interpreter, its output in a pipe.
      {"D:\\SAY.BAT hi | D:\\COPYIN.COM > D:\\B.TXT", "B.TXT", "batch hi\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    runLine(*t, c.line);
    EXPECT_EQ(ReadFile(home / c.file), c.holds);
    backToWindow(*t);
  }

  // Separators: the program after them runs, and only when it is to.
  runLine(*t, "true; D:\\TAILOUT.COM after-true");
  EXPECT_NE(t->screen().find("[ after-true]"), std::string::npos) << t->screen();
  backToWindow(*t);
  runLine(*t, "false && D:\\TAILOUT.COM never; D:\\TAILOUT.COM ran");
  std::string screen = t->screen();
  EXPECT_NE(screen.find("[ ran]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("[ never]"), std::string::npos) << screen;
  backToWindow(*t);

  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
}

// The key prompt stands over the program's last screen as the program left
// it: its text where it wrote it, in its colours.
TEST_F(DosLines, TheKeyPromptStandsOverTheProgramsScreenInItsColours) {
  auto t = launch();
  openDosWindow(*t);
  runLine(*t, "D:\\COLOURS.COM", false);
  std::string screen = t->screen();
  std::size_t at = screen.find("COLOURED");
  ASSERT_NE(at, std::string::npos) << screen;
  // Row 5 (4 from the top), column 11.
  EXPECT_EQ(std::count(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(at), '\n'), 4)
      << screen;
  EXPECT_EQ(at - screen.rfind('\n', at) - 1, 10u) << screen;
  // Yellow on blue.
  std::string coloured = t->screenWithColours();
  std::size_t cell = coloured.find("COLOURED");
  ASSERT_NE(cell, std::string::npos);
  std::string before = coloured.substr(coloured.rfind('\n', cell) + 1);
  before = before.substr(0, before.find("COLOURED"));
  EXPECT_NE(before.find("\x1B[93m"), std::string::npos) << before;
  EXPECT_NE(before.find("\x1B[44m"), std::string::npos) << before;
  backToWindow(*t);
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
}

// Under /N every item runs through the command processor: the line that the
// shell builds from the item's fields has DOS meaning, its < > >> and | are
// redirections and pipes around the DOS programs.
TEST_F(DosLines, AnItemUnderSlashNRedirectsAndPipesItsDosProgram) {
  std::ofstream(home / "TAIL.ZLM", std::ios::binary) << RecordBytes(
      MakeItem({"TAIL", "TAILOUT", "COM", "D:\\", "a;b |D:\\COPYIN.COM >D:\\N.TXT", "N", ""}));
  auto t = launch("/N");
  ASSERT_TRUE(t->waitFor("TAIL")) << t->screen();
  t->sendKeys("Enter");
  // Only the shell's < > >> and | are read: the ';' reaches the program.
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(home / "N.TXT") == "[ a;b]\r\n"; }, 10000))
      << ReadFile(home / "N.TXT");
  ASSERT_TRUE(t->waitFor("RUN MENU")) << t->screen();
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
}

// A batch file without a "#!" line, as an item: the PC's command interpreter
// runs it, with the item's parameters, no DOSBox and no display needed.
TEST_F(DosLines, ABatchItemRunsOnThePcsCommandInterpreter) {
  std::ofstream(home / "GO.BAT", std::ios::binary)
      << "@ECHO OFF\r\nECHO %1>D:\\BAT.TXT\r\nD:\\TAILOUT.COM %2>>D:\\BAT.TXT\r\n";
  std::ofstream(home / "GO.ZLM", std::ios::binary)
      << RecordBytes(MakeItem({"GO", "GO", "BAT", "D:\\", "first second", "N", ""}));
  auto t = launch("", "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=");
  ASSERT_TRUE(t->waitFor("GO")) << t->screen();
  t->sendKeys("Enter");
  EXPECT_TRUE(
      WaitUntil([&] { return ReadFile(home / "BAT.TXT") == "first\r\n[ second]\r\n"; }, 10000))
      << ReadFile(home / "BAT.TXT") << t->screen();
  ASSERT_TRUE(t->waitFor("RUN MENU")) << t->screen();
  EXPECT_EQ(t->screen().find("ERROR"), std::string::npos) << t->screen();
  t->sendKeys("Escape");
  ASSERT_TRUE(t->waitFor("Zelmmenu Main Menu")) << t->screen();
  t->sendKeys("q");
  EXPECT_EQ(t->waitExit(10000), 1);
}

}  // namespace
