// zelmdos in tmux at 80 x 25 (50 for the tall screens): a DOS program's
// screen with its cells and colours, its keys, the keys that end it, and
// what it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/records.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {

std::string Zelmdos() {
  const char* bin = std::getenv("ZELMDOS_BIN");
  return bin != nullptr ? bin : "build/zelmdos";
}

std::string Program(const std::string& name) {
  return std::string(ZELM_DOS_CORPUS) + "/" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pane's line that holds `text`, as tmux gives it with colours.
std::string LineWith(const std::string& screen, const std::string& text) {
  std::size_t at = screen.find(text);
  if (at == std::string::npos) return {};
  std::size_t begin = screen.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return screen.substr(begin, screen.find('\n', at) - begin);
}

class ZelmdosEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zelmdos-e2e-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ZelmdosEndToEnd, TheProgramsScreenCellsColoursAndKeys) {
  TmuxSession t("printf 'before\\n'; " + Zelmdos() + " " + Program("SCREEN.COM") +
                    "; s=$?; printf 'status=%s\\n' $s; (exit $s)",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("written directly")) << t.screen();
  std::string colours = t.screenWithColours();
  // Yellow on blue from the BIOS, white on red written into B800h.
  EXPECT_NE(LineWith(colours, "ZELMDOS").find("\x1B[93m\x1B[44mZELMDOS TEST"), std::string::npos)
      << LineWith(colours, "ZELMDOS");
  EXPECT_NE(LineWith(colours, "written").find("\x1B[97m\x1B[41mwritten directly"),
            std::string::npos)
      << LineWith(colours, "written");
  EXPECT_EQ(t.screen().find("before"), std::string::npos);  // on a screen of its own
  t.sendLiteral("A");
  EXPECT_EQ(t.waitExit(), 'A');
  // The last screen stays as text, the shell's lines after it.
  ASSERT_TRUE(t.waitFor("status=65"));
  std::string after = t.screen();
  std::size_t title = after.find("  ZELMDOS TEST");
  ASSERT_NE(title, std::string::npos) << after;
  EXPECT_LT(after.find("before"), title);
  EXPECT_LT(title, after.find("          written directly"));
  EXPECT_LT(after.find("          bye"), after.find("status=65"));
  EXPECT_EQ(LineWith(t.screenWithColours(), "written").find("\x1B[41m"), std::string::npos);
}

TEST_F(ZelmdosEndToEnd, ARunawayEndsWithCtrlBackslashAndTheTerminalIsRestored) {
  TmuxSession t(Zelmdos() + " " + Program("BUSY.COM") + "; printf 'ended=%s\\n' $?; stty -a",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("spinning")) << t.screen();
  t.sendKeys("C-\\\\");
  ASSERT_TRUE(t.waitFor("ended=131", 10000)) << t.screen();
  std::string screen = t.screen();
  EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;  // cooked again
  EXPECT_NE(screen.find(" echo"), std::string::npos);
}

// A graphics mode ends the program: "graphics" in the report when nothing
// was written yet (the shell may hand it to another machine), a message
// naming the program and DOSBox when it was. A later run that ends as
// programs do (HELLO.COM ends with 7) leaves the report empty.
TEST_F(ZelmdosEndToEnd, AGraphicsModeEndsTheProgramWithAReport) {
  std::string report = (dir / "report").string();
  std::string err = (dir / "err").string();
  std::string graphics = Program("GRAPHICS.COM");
  TmuxSession t(Zelmdos() + " --report=" + report + " " + graphics +
                    "; printf 'first=%s\\n' $?; cp " + report + " " + report + ".1; " + Zelmdos() +
                    " " + graphics + " said-something 2>" + err + "; printf 'second=%s\\n' $?; " +
                    Zelmdos() + " --rep " + report + " " + Program("HELLO.COM") +
                    "; printf 'third=%s\\n' $?",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("third=7")) << t.screen();
  EXPECT_NE(t.screen().find("first=2"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("second=2"), std::string::npos) << t.screen();
  EXPECT_EQ(ReadFile(report + ".1"), "graphics\n");
  EXPECT_EQ(ReadFile(report), "");
  EXPECT_NE(t.screen().find(" said-something"), std::string::npos);
  EXPECT_EQ(ReadFile(err), "zelmdos: " + graphics +
                               ": the program needs a graphics screen; DOSBox draws one (dosbox " +
                               graphics + ")\n");
}

// An unknown TERM is warned of once, as the shell does; a caller that asks
// for a report (the shell, which has warned already) hears nothing of it.
TEST_F(ZelmdosEndToEnd, AnUnknownTerminalIsWarnedOfOnceUnlessAReportIsAsked) {
  std::string err = (dir / "err").string();
  std::string quiet = (dir / "quiet").string();
  TmuxSession t("TERM=nosuchterm " + Zelmdos() + " " + Program("HELLO.COM") + " 2>" + err +
                    "; TERM=nosuchterm " + Zelmdos() + " --report=" + (dir / "r").string() + " " +
                    Program("HELLO.COM") + " 2>" + quiet + "; printf 'done=%s\\n' $?",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("done=7")) << t.screen();
  EXPECT_EQ(ReadFile(err),
            "zelmdos: warning: terminal type nosuchterm is unknown; drawing with xterm's "
            "sequences\n");
  EXPECT_EQ(ReadFile(quiet), "");
}

// Under a job-control shell: Ctrl+Z stops zelmdos with the terminal given
// back, fg draws the program's screen again, SIGTERM ends it restored.
TEST_F(ZelmdosEndToEnd, CtrlZStopsTheJobFgRedrawsAndSigtermRestores) {
  TmuxSession t("PS1='$ ' bash --norc --noprofile -i", dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("$"));
  t.sendLiteral(Zelmdos() + " " + Program("SCREEN.COM"));
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("written directly")) << t.screen();
  t.sendKeys("C-z");
  ASSERT_TRUE(t.waitFor("Stopped")) << t.screen();
  EXPECT_EQ(t.screen().find("written directly"), std::string::npos);  // the shell's screen
  t.sendLiteral("fg");
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("written directly")) << t.screen();
  EXPECT_NE(t.screen().find("ZELMDOS TEST"), std::string::npos);
  t.sendLiteral("A");
  ASSERT_TRUE(t.waitFor("bye")) << t.screen();

  // SIGTERM while the program waits for a key, on a screen cleared first.
  t.sendLiteral("printf '\\033[H\\033[2Jcle''ared\\n'");
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("cleared")) << t.screen();
  std::string pidFile = (dir / "pid").string();
  t.sendLiteral("sh -c 'echo $$ > " + pidFile + "; exec " + Zelmdos() + " " +
                Program("SCREEN.COM") + "'; echo status=$?; stty -a | grep -o ' icanon'");
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("written directly")) << t.screen();
  std::ifstream in(pidFile);
  pid_t pid = 0;
  ASSERT_TRUE(in >> pid);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(t.waitFor("status=143")) << t.screen();
  EXPECT_TRUE(t.waitFor(" icanon")) << t.screen();  // cooked again
}

// A DOS path on a drive of the machine settings, and the exact tail given:
// GRAPHICS.COM writes its tail before it asks for the graphics mode.
TEST_F(ZelmdosEndToEnd, ADosPathOnASettingsDriveAndAnExactTail) {
  TmuxSession t("ZELM_DRIVE_G=" + std::string(ZELM_DOS_CORPUS) + " " + Zelmdos() +
                    " '--tail=\xC3\xA9<a|b>' 'g:\\graphics.com'; printf 'status=%s\\n' $?",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("status=2")) << t.screen();
  EXPECT_NE(t.screen().find("\xC3\xA9<a|b>"), std::string::npos)
      << t.screen();  // as given: no pipe
}

TEST_F(ZelmdosEndToEnd, AMissingProgramIsOneLineOnStandardErrorOrInTheReport) {
  std::string report = (dir / "report").string();
  TmuxSession t(Zelmdos() + " NOSUCH.COM; printf 'status=%s\\n' $?; " + Zelmdos() +
                    " --report=" + report + " NOSUCH.COM; printf 'quiet=%s\\n' $?",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("quiet=2")) << t.screen();
  std::string screen = t.screen();
  EXPECT_NE(screen.find("zelmdos: NOSUCH.COM: no such file\nstatus=2\nquiet=2"), std::string::npos)
      << screen;
  std::ifstream in(report);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "error: NOSUCH.COM: no such file");
}

// Each line names the file it is about: a host program, a batch file. (The
// test's directory is a drive of its own: its name in the crowded temporary
// directory would be a short alias, which other tests' directories move.)
TEST_F(ZelmdosEndToEnd, AFileThatIsNoDosProgramIsNamedInItsLine) {
  std::ofstream(dir / "TEST.BAT") << "@echo off\r\necho hi\r\n";
  fs::copy_file("/bin/true", dir / "ELF.COM");
  std::string drive = "ZELM_DRIVE_D=" + dir.string() + " ";
  TmuxSession t(drive + Zelmdos() + " 'D:\\ELF.COM' 2>elf; " + drive + Zelmdos() +
                    " 'D:\\TEST.BAT' 2>bat; echo done",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("done")) << t.screen();
  EXPECT_EQ(ReadFile((dir / "elf").string()), "zelmdos: D:\\ELF.COM: it is no DOS program\n");
  EXPECT_EQ(ReadFile((dir / "bat").string()),
            "zelmdos: D:\\TEST.BAT: a batch file: the PC runs .COM and .EXE programs, DOSBox "
            "runs batch files\n");
}

// A menu item in `dir` that runs the corpus program `name`, copied into a
// directory of its own whose DOS name fits an item's program path; the
// directory goes with the object.
struct ProgramItem {
  ProgramItem(const fs::path& dir, const std::string& name)
      : programs(testsupport::MakeTempDirectory("zp", "/tmp")) {
    if (programs.empty()) return;
    fs::copy_file(Program(name + ".COM"), fs::path(programs) / (name + ".COM"));
    std::string dosDir = "C:";
    for (char c : programs) {
      dosDir += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::ofstream(dir / (name + ".ZLM"), std::ios::binary)
        << RecordBytes(MakeItem({name, name, "COM", dosDir, "", "N", ""}));
  }
  ~ProgramItem() {
    if (!programs.empty()) fs::remove_all(programs);
  }
  std::string programs;
};

// The shell in tmux on the test's directory as its menu and data home:
// nothing of the machine's is read or made. It is built beside zelmdos, and
// finds it there.
std::string ShellCommand(const fs::path& dir) {
  fs::path shell = fs::absolute(fs::path(Zelmdos()).parent_path() / "zelm");
  return "XDG_DATA_HOME=" + dir.string() + " " + WrapperPrefix() + shell.string() +
         " /P=" + dir.string();
}

// In the shell: a menu item's DOS program runs on the PC beside the shell,
// drawn in the shell's own terminal with its cells and colours, and the run
// menu comes back when it ends.
TEST_F(ZelmdosEndToEnd, AMenuItemsDosProgramIsDrawnInTheShellsTerminal) {
  ProgramItem item(dir, "SCREEN");
  ASSERT_FALSE(item.programs.empty());
  TmuxSession t(ShellCommand(dir), dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("written directly")) << t.screen();
  EXPECT_NE(LineWith(t.screenWithColours(), "written").find("\x1B[97m\x1B[41mwritten directly"),
            std::string::npos)
      << LineWith(t.screenWithColours(), "written");
  t.sendLiteral("A");
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  EXPECT_EQ(t.screen().find("written directly"), std::string::npos) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);
}

// The pane's rows, the first one 1.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// The 8-line font on a 50-row terminal: all 50 rows drawn, the data area and
// 1130h saying 50 rows, the blink bit drawn blinking.
TEST_F(ZelmdosEndToEnd, FiftyRowsAreDrawnOnATallTerminal) {
  TmuxSession t(Zelmdos() + " " + Program("TALL.COM"), dir.string(), 80, 50);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("LAST ROW 50")) << t.screen();
  std::vector<std::string> rows = Rows(t.screen());
  ASSERT_EQ(rows.size(), 50u) << t.screen();
  EXPECT_EQ(rows[0].rfind("ROWS-1 0031 FONT 0008 0031", 0), 0u) << rows[0];
  EXPECT_EQ(rows[49].rfind("LAST ROW 50", 0), 0u) << rows[49];
  EXPECT_NE(LineWith(t.screenWithColours(), "BLINK").find("\x1B[5m\x1B[93mBLINK"),
            std::string::npos)
      << LineWith(t.screenWithColours(), "BLINK");
  t.sendLiteral("A");
  EXPECT_EQ(t.waitExit(), 'A');
}

// On 25 rows the notice names the 50 the screen needs; grown, the terminal
// gets the screen.
TEST_F(ZelmdosEndToEnd, FiftyRowsOnAShortTerminalWaitUntilItGrows) {
  TmuxSession t(Zelmdos() + " " + Program("TALL.COM"), dir.string(), 80, 25);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Need 80 x 50 cells; have 80 x 25.")) << t.screen();
  EXPECT_EQ(t.screen().find("LAST ROW"), std::string::npos);
  t.resize(80, 50);
  ASSERT_TRUE(t.waitFor("LAST ROW 50")) << t.screen();
  EXPECT_EQ(Rows(t.screen())[49].rfind("LAST ROW 50", 0), 0u) << t.screen();
  t.sendLiteral("B");
  EXPECT_EQ(t.waitExit(), 'B');
}

// Run from the shell on a 50-row terminal: the program has all 50 rows, and
// once it ends the shell's own 25 rows are drawn again, nothing of the
// program's below them.
TEST_F(ZelmdosEndToEnd, TheShellsScreenComesBackAfterAFiftyRowProgram) {
  ProgramItem item(dir, "TALL");
  ASSERT_FALSE(item.programs.empty());
  TmuxSession t(ShellCommand(dir), dir.string(), 80, 50);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("LAST ROW 50")) << t.screen();
  EXPECT_EQ(Rows(t.screen())[49].rfind("LAST ROW 50", 0), 0u) << t.screen();
  t.sendLiteral("A");
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  std::vector<std::string> rows = Rows(t.screen());
  ASSERT_EQ(rows.size(), 50u);
  for (std::size_t r = 25; r < rows.size(); ++r)
    EXPECT_EQ(rows[r].find_first_not_of(' '), std::string::npos)
        << "row " << r + 1 << ": " << rows[r];
  EXPECT_EQ(t.screen().find("LAST ROW"), std::string::npos) << t.screen();
  EXPECT_EQ(t.screen().find("BLINK"), std::string::npos) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);
}

}  // namespace
