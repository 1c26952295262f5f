// zelmdos in tmux at 80 x 25 (50 for the tall screens): a DOS program's
// screen with its cells and colours, its keys, the keys that end it, and
// what it leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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

// What the file holds; empty when it cannot be opened. Read with read(2):
// the /proc files of a process that ends meanwhile fail their read, which a
// stream buffer read through iterators throws for.
std::string ReadFile(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// The pane's line that holds `text`, as tmux gives it with colours.
std::string LineWith(const std::string& screen, const std::string& text) {
  std::size_t at = screen.find(text);
  if (at == std::string::npos) return {};
  std::size_t begin = screen.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return screen.substr(begin, screen.find('\n', at) - begin);
}

// Output of a host command.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The /proc stat fields after the command name: state, parent, ...
std::string StatAfterName(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');
  return close == std::string::npos ? std::string() : stat.substr(close + 2);
}

// Gone, or only its zombie left.
bool ProcessGone(pid_t pid) {
  std::string fields = StatAfterName(pid);
  return ::kill(pid, 0) != 0 || fields.empty() || fields[0] == 'Z';
}

// A directory of its own for a menu item's DOS program, straight under /tmp
// so that its DOS name fits an item's program path and is no alias.
struct ItemProgramDirectory {
  ItemProgramDirectory() : path(testsupport::MakeTempDirectory("zp", "/tmp")), dosName("C:") {
    for (char c : path) {
      dosName += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  ~ItemProgramDirectory() { fs::remove_all(path); }
  ItemProgramDirectory(const ItemProgramDirectory&) = delete;
  ItemProgramDirectory& operator=(const ItemProgramDirectory&) = delete;
  std::string path;
  std::string dosName;
};

// An interactive shell with job control and without line editing, so that
// the terminal is cooked at its prompt.
constexpr const char* kJobControlShell = "PS1='$ ' bash --norc --noprofile --noediting -i";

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

// A host program's line names the file; a batch file runs on the PC's
// command processor, with nothing on standard error. (The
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
  EXPECT_EQ(ReadFile((dir / "bat").string()), "");
  EXPECT_NE(t.screen().find("hi\ndone"), std::string::npos) << t.screen();
}

// In the shell: a menu item's DOS program runs on the PC beside the shell,
// drawn in the shell's own terminal with its cells and colours, and the run
// menu comes back when it ends.
TEST_F(ZelmdosEndToEnd, AMenuItemsDosProgramIsDrawnInTheShellsTerminal) {
  // The program in a directory of its own whose DOS name fits an item's
  // program path, and the shell's data home in the test's directory:
  // nothing of the machine's is read or made.
  ItemProgramDirectory programs;
  ASSERT_FALSE(programs.path.empty());
  fs::copy_file(Program("SCREEN.COM"), fs::path(programs.path) / "SCREEN.COM");
  std::ofstream(dir / "SCREEN.ZLM", std::ios::binary)
      << RecordBytes(MakeItem({"SCREEN", "SCREEN", "COM", programs.dosName, "", "N", ""}));
  // The shell is built beside zelmdos, and finds it there.
  fs::path shell = fs::absolute(fs::path(Zelmdos()).parent_path() / "zelm");
  TmuxSession t("XDG_DATA_HOME=" + dir.string() + " " + WrapperPrefix() + shell.string() +
                    " /P=" + dir.string(),
                dir.string());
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

// The program's environment: COMSPEC, PATH (the host's in DOS form) and
// PROMPT, nothing else of the host's, and over them what -e sets: a name in
// upper case, replaced where it stands, taken out by an empty value, text in
// code page 437. The program's DOS name ends the block.
TEST_F(ZelmdosEndToEnd, TheProgramGetsTheEnvironmentItIsGiven) {
  fs::copy_file(Program("ENV.COM"), dir / "ENV.COM");
  TmuxSession t("FOO=host PATH=/usr/bin:/nowhere " + Zelmdos() +
                    " -e lower=caf\xC3\xA9 --env 'PROMPT=$N$G' -e COMSPEC= -e X=1 -e x=2 ENV.COM;"
                    " printf 'status=%s\\n' $?",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("waiting for a key")) << t.screen();
  t.sendLiteral("k");
  ASSERT_TRUE(t.waitFor("status=0")) << t.screen();
  std::string env = ReadFile((dir / "ENV.TXT").string());
  const std::string variables =
      "PATH=C:\\USR\\BIN;C:\\NOWHERE\r\nPROMPT=$N$G\r\nLOWER=caf\x82\r\nX=2\r\n";
  ASSERT_EQ(env.substr(0, variables.size()), variables) << env;
  std::string name = env.substr(variables.size());
  EXPECT_EQ(name.rfind("C:\\", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 10), "\\ENV.COM\r\n") << name;
}

// Started by the shell, the program gets the shell's DOS environment: its
// variables in code page 437, PATH as DOS names, and COMSPEC the PC's own
// command processor, which a DOS program can run (the host's /bin/sh it
// could not).
TEST_F(ZelmdosEndToEnd, AMenuItemsDosProgramGetsTheShellsEnvironment) {
  ItemProgramDirectory programs;
  ASSERT_FALSE(programs.path.empty());
  fs::copy_file(Program("ENV.COM"), fs::path(programs.path) / "ENV.COM");
  std::ofstream(dir / "ENV.ZLM", std::ios::binary)
      << RecordBytes(MakeItem({"ENV", "ENV", "COM", programs.dosName, "", "N", ""}));
  fs::path shell = fs::absolute(fs::path(Zelmdos()).parent_path() / "zelm");
  TmuxSession t("XDG_DATA_HOME=" + dir.string() + " PATH=" + programs.path +
                    " COMSPEC=/bin/sh FOO=caf\xC3\xA9 " + WrapperPrefix() + shell.string() +
                    " /P=" + dir.string(),
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Enter");
  ASSERT_TRUE(t.waitFor("waiting for a key")) << t.screen();
  t.sendLiteral("k");
  ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
  t.sendKeys("Escape");
  ASSERT_TRUE(t.waitFor("Zelmmenu Main Menu")) << t.screen();
  t.sendKeys("q");
  EXPECT_EQ(t.waitExit(), 1);

  std::vector<std::string> lines;
  std::istringstream env(ReadFile(programs.path + "/ENV.TXT"));
  for (std::string line; std::getline(env, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << line;
    line.pop_back();
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "COMSPEC=C:\\COMMAND.COM");
  EXPECT_EQ(lines[1], "PATH=" + programs.dosName);
  EXPECT_EQ(lines[2], "PROMPT=$P$G");
  EXPECT_EQ(lines.back(), programs.dosName + "\\ENV.COM");
  auto has = [&](const std::string& line) {
    return std::count(lines.begin(), lines.end(), line) == 1;
  };
  EXPECT_TRUE(has("FOO=caf\x82"));
  EXPECT_TRUE(has("XDG_DATA_HOME=" + dir.string()));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("PATH=", 0) == 0; }),
            1);
}

// The first process below `ancestor`, at any depth, whose name is `comm`,
// or 0.
pid_t DescendantNamed(pid_t ancestor, const std::string& comm) {
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::istringstream fields(StatAfterName(static_cast<pid_t>(std::stol(name))));
    char state = 0;
    long ppid = 0;
    if (fields >> state >> ppid) parents[static_cast<pid_t>(std::stol(name))] = ppid;
  }
  for (const auto& [pid, parent] : parents) {
    if (ReadFile("/proc/" + std::to_string(pid) + "/comm") != comm + "\n") continue;
    for (pid_t up = parent; up > 1; up = parents.count(up) ? parents[up] : 0) {
      if (up == ancestor) return pid;
    }
  }
  return 0;
}

// The shell is killed (SIGKILL, so it can do nothing about it) while a DOS
// program runs, on each way the shell runs one: on the PC, in DOSBox, and on
// the PC inside a command processor line (a program further down than the
// shell's child). The program's process ends too and gives the terminal back
// (the user's shell takes commands and echoes them), and the run made
// nothing in TMPDIR, neither while it ran nor after.
TEST_F(ZelmdosEndToEnd, AShellKilledEndsItsDosProgramsLeavingNothing) {
  struct Route {
    const char* name;
    const char* environment;  // for the shell
    const char* options;      // the shell's
    bool throughALine;        // the item runs a host script that starts zelmdos
    const char* process;      // the name of the process that runs the program
  } routes[] = {
      {"pc", "", "", false, "zelmdos"},
      {"dosbox", "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", "", false, "dosbox"},
      {"line", "", "/N", true, "zelmdos"},
  };
  fs::path shell = fs::absolute(fs::path(Zelmdos()).parent_path() / "zelm");
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    // DOSBox by the absolute path the build found, never the PATH's.
    std::string emulator;
    if (std::string(route.process) == "dosbox") {
#ifdef ZELM_TEST_DOSBOX
      emulator = std::string("ZELM_DOS_EMULATOR=") + ZELM_TEST_DOSBOX + " ";
#else
      ADD_FAILURE() << "dosbox is not installed (tools/deps.sh installs it)";
      continue;
#endif
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    ItemProgramDirectory programs;
    ASSERT_FALSE(programs.path.empty());
    fs::copy_file(Program("ENV.COM"), fs::path(programs.path) / "ENV.COM");
    if (route.throughALine) {
      std::ofstream(fs::path(programs.path) / "pcrun")
          << "#!/bin/sh\nexec 2>>" << (dir / "pcrun.err").string() << "\n"
          << Zelmdos() << " " << programs.path << "/ENV.COM\necho after\n";
      fs::permissions(fs::path(programs.path) / "pcrun", fs::perms::owner_all);
    }
    std::ofstream(dir / "ENV.ZLM", std::ios::binary) << RecordBytes(
        route.throughALine ? MakeItem({"ENV", "PCRUN", "EXE", programs.dosName, "", "N", ""})
                           : MakeItem({"ENV", "ENV", "COM", programs.dosName, "", "N", ""}));
    fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    TmuxSession t(kJobControlShell, dir.string());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("$")) << t.screen();
    std::string paneTty = Output("tmux -L " + t.socket() + " display -p '#{pane_tty}'");
    paneTty.erase(paneTty.find_last_not_of('\n') + 1);
    std::string cooked = Output("stty -g < " + paneTty);
    std::string pidFile = (dir / "pid").string();
    t.sendLiteral("TMPDIR=" + tmp.string() + " XDG_DATA_HOME=" + dir.string() + " " + emulator +
                  route.environment + " sh -c 'echo $$ > " + pidFile + "; exec " + WrapperPrefix() +
                  shell.string() + " /P=" + dir.string() + " " + route.options + "'");
    t.sendKeys("Enter");
    ASSERT_TRUE(t.waitFor("RUN MENU")) << t.screen();
    t.sendKeys("Enter");
    // The program has started when it has written its environment.
    ASSERT_TRUE(WaitUntil(
        [&] {
          return ReadFile(fs::path(programs.path) / "ENV.TXT").find("ENV.COM") != std::string::npos;
        },
        20000))
        << t.screen() << ReadFile(dir / "pcrun.err");
    pid_t zelm = static_cast<pid_t>(std::stol(ReadFile(pidFile)));
    pid_t runner = DescendantNamed(zelm, route.process);
    ASSERT_NE(runner, 0) << t.screen();
    EXPECT_TRUE(fs::is_empty(tmp));

    ASSERT_EQ(::kill(zelm, SIGKILL), 0);
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(runner); })) << t.screen();
    if (!ProcessGone(runner)) ::kill(runner, SIGKILL);
    t.sendLiteral("echo typed-$((6 * 7))");
    t.sendKeys("Enter");
    EXPECT_TRUE(t.waitFor("typed-42")) << t.screen();
    EXPECT_EQ(Output("stty -g < " + paneTty), cooked);
    EXPECT_EQ(Output("tmux -L " + t.socket() +
                     " display -p '#{alternate_on} #{mouse_any_flag} #{cursor_flag}'"),
              "0 0 1\n");
    EXPECT_TRUE(fs::is_empty(tmp));
  }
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
  ItemProgramDirectory programs;
  ASSERT_FALSE(programs.path.empty());
  fs::copy_file(Program("TALL.COM"), fs::path(programs.path) / "TALL.COM");
  std::ofstream(dir / "TALL.ZLM", std::ios::binary)
      << RecordBytes(MakeItem({"TALL", "TALL", "COM", programs.dosName, "", "N", ""}));
  fs::path shell = fs::absolute(fs::path(Zelmdos()).parent_path() / "zelm");
  TmuxSession t("XDG_DATA_HOME=" + dir.string() + " " + WrapperPrefix() + shell.string() +
                    " /P=" + dir.string(),
                dir.string(), 80, 50);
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

// A batch file in an endless loop with a pipe: Ctrl+C asks to end it, and
// Ctrl+\ ends zelmdos at once; neither leaves the pipe's files behind.
TEST_F(ZelmdosEndToEnd, ABatchLoopEndsByCtrlCOrCtrlBackslashLeavingNoPipeFile) {
  fs::copy_file(std::string(ZELM_DOS_CORPUS) + "/command/UPCASE.COM", dir / "UPCASE.COM");
  std::ofstream(dir / "A.TXT") << "abc\r\n";
  std::ofstream(dir / "LOOP.BAT") << "@echo off\r\necho looping %1\r\n:a\r\ntype a.txt | upcase "
                                     ">nul\r\ngoto a\r\n";
  auto names = [&] {
    std::set<std::string> out;  // the session's own status file aside
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename().string().front() != '.') out.insert(entry.path().filename());
    }
    return out;
  };
  std::set<std::string> before = names();
  // The directory is a drive of its own: in the crowded temporary directory
  // its DOS name would be a short alias that other tests' directories move.
  std::string drive = "ZELM_DRIVE_D=" + dir.string() + " ";
  TmuxSession t(drive + Zelmdos() + " LOOP.BAT now; printf 'ended=%s\\n' $?", dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("looping now")) << t.screen();
  t.sendKeys("C-c");
  ASSERT_TRUE(t.waitFor("Terminate batch job (Y/N)?")) << t.screen();
  t.sendKeys("y");
  ASSERT_TRUE(t.waitFor("ended=0")) << t.screen();
  EXPECT_EQ(names(), before);

  TmuxSession quit(drive + Zelmdos() + " LOOP.BAT again; printf 'ended=%s\\n' $?", dir.string());
  ASSERT_TRUE(quit.started());
  ASSERT_TRUE(quit.waitFor("looping again")) << quit.screen();
  quit.sendKeys("C-\\\\");
  ASSERT_TRUE(quit.waitFor("ended=131", 10000)) << quit.screen();
  EXPECT_EQ(names(), before);
}

// zelmdos /C: the words are one line for the command processor, and the exit
// status is the last program's return code.
TEST_F(ZelmdosEndToEnd, SlashCRunsALineAndExitsWithTheLastProgramsCode) {
  fs::copy_file(std::string(ZELM_DOS_CORPUS) + "/command/UPCASE.COM", dir / "UPCASE.COM");
  fs::copy_file(std::string(ZELM_DOS_CORPUS) + "/command/RETCODE.COM", dir / "RETCODE.COM");
  // A drive of its own, whose DOS name no other test's directory moves.
  std::string drive = "ZELM_DRIVE_D=" + dir.string() + " ";
  TmuxSession t(drive + Zelmdos() + " /C ECHO piped '|' UPCASE; " + drive + Zelmdos() +
                    " /C RETCODE 3; printf 'status=%s\\n' $?",
                dir.string());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("status=")) << t.screen();
  EXPECT_NE(t.screen().find("PIPED\n"), std::string::npos) << t.screen();
  EXPECT_NE(t.screen().find("status=3"), std::string::npos) << t.screen();
}
