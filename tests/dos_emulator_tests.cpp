// DOS programs in the DOS emulator: which files are DOS programs, what the
// program sees (its tail, its drive and directory, drives C: and D:), batch
// files and lines of the command processor, the user's own configuration,
// and the boxes when the emulator is missing, has no display or fails. The
// emulator runs headless.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "items_support.hpp"
#include "links/link_item.hpp"
#include "platform/dos/dos.hpp"
#include "platform/exec/dos_emulator.hpp"
#include "platform/host/cleanup.hpp"
#include "run/run_loops.hpp"
#include "support/temp_dir.hpp"
#include "swap/swap_executor.hpp"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The emulator the build found by absolute path; empty without one.
std::string EmulatorFile() {
#ifdef ZELM_TEST_DOSBOX
  return ZELM_TEST_DOSBOX;
#else
  return "";
#endif
}

// Where the build put the assembled test programs; empty without nasm.
std::string ProgramsDirectory() {
#ifdef ZELM_DOS_PROGRAMS
  return ZELM_DOS_PROGRAMS;
#else
  return "";
#endif
}

#define SKIP_WITHOUT_EMULATOR()                                            \
  if (EmulatorFile().empty() || ProgramsDirectory().empty()) {             \
    GTEST_SKIP() << "needs dosbox and nasm (tools/deps.sh installs them)"; \
  }

// The programs a test runs by name, in <root>/bin: the emulator and one that
// always fails.
void PutProgramsOnOwnPath(const std::string& root) {
  fs::create_directories(root + "/bin");
  fs::create_symlink(EmulatorFile(), root + "/bin/dosbox");
  fs::create_symlink("/bin/false", root + "/bin/false");
}

// The environment of a headless emulator, with its own home, temporary
// directory and PATH (<root>/bin, then the ordinary host tools) so that
// nothing of the user's is read, leftovers are seen and no other program of
// the machine is found.
std::vector<std::string> HeadlessEnvironment(const std::string& root) {
  return {"PATH=" + root + "/bin:" + testsupport::HostToolsDirectory(), "HOME=" + root,
          "TMPDIR=" + root + "/tmp", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
}

bool NoTemporaryFilesIn(const std::string& directory) {
  return fs::is_empty(directory);
}

TEST(DosProgramFile, HeaderAndExtensionDecide) {
  std::string tmpl = testsupport::MakeTempDirectory("zelmdosfile-");
  ASSERT_FALSE(tmpl.empty());
  struct Case {
    const char* name;
    std::string bytes;
    bool dos;
  } cases[] = {
      {"GAME.EXE", "MZ\x90\x00", true},
      {"OLD.EXE", "ZM\x90\x00", true},
      {"tool.exe",
       "\x7f"
       "ELF\x02",
       false},
      {"TEXT.EXE", "hello", false},
      {"EDIT.COM", "\xe9\x10\x00", true},
      {"EMPTY.COM", "", true},
      {"script.com", "#!/bin/sh\n", false},
      {"elf.com",
       "\x7f"
       "ELF",
       false},
      {"GO.BAT", "@echo off\r\n", true},
      {"host.bat", "#!/bin/sh\necho\n", false},
      {"mz.com", "MZ", true},
      {"NOEXT", "MZ\x90\x00", false},
      {"README.TXT", "MZ", false},
  };
  for (const Case& c : cases) {
    WriteFile(tmpl + "/" + c.name, c.bytes);
    EXPECT_EQ(dos::IsDosProgramFile(tmpl + "/" + c.name), c.dos) << c.name;
  }
  EXPECT_FALSE(dos::IsDosProgramFile(tmpl + "/MISSING.COM"));
  fs::remove_all(tmpl);
}

// A short root under /tmp, so that every name on C: down to it is 8.3 and
// reaches the emulator as written; mapped as D: as well.
class DosEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_EMULATOR();
    root = testsupport::MakeTempDirectory("zd", "/tmp");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/tmp");
    PutProgramsOnOwnPath(root);
    for (const char* name : {"TAILDIR.COM", "TAILDIR.EXE"}) {
      fs::create_directories(root + "/PROG");
      fs::copy_file(ProgramsDirectory() + "/" + name, root + "/PROG/" + name);
    }
    fs::create_directories(root + "/WORK");
    makeDos(HeadlessEnvironment(root));
  }
  void TearDown() override {
    runner.reset();
    dos.reset();
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
  void makeDos(std::vector<std::string> environment, const std::string& emulator = "dosbox") {
    runner.reset();
    dos = std::make_unique<dos::Dos>(std::map<char, std::string>{{'C', "/"}, {'D', root}},
                                     root + "/zelm", root, std::move(environment));
    runner = std::make_unique<dos::ProgramRunner>(*dos);
    runner->emulator.program = emulator;
    runner->emulator.configSet = true;  // no configuration of the user's
    runner->beforeChild = [this] { ++children; };
  }
  // The DOS name of the root on C: (D: maps it too), as the program reports it.
  std::string rootOnC() const {
    std::string name = "C:";
    for (char c : root) name += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    return name;
  }
  std::string result(const std::string& directory) const {
    return ReadFile(root + "/" + directory + "/RESULT.TXT");
  }

  std::string root;
  std::unique_ptr<dos::Dos> dos;
  std::unique_ptr<dos::ProgramRunner> runner;
  int children = 0;
};

TEST_F(DosEmulatorTest, AComProgramGetsItsTailAsHeldAndTheShellsDirectoryOnC) {
  ASSERT_EQ(dos->changeDirectory(rootOnC() + "\\WORK"), dos::Error::kOk);
  dos::ExecResult r =
      runner->execute(rootOnC() + "\\PROG\\TAILDIR.COM", " hello C:\\X\\Y \"a  b\" 50% /S");
  EXPECT_EQ(r.error, dos::Error::kOk);
  EXPECT_EQ(runner->takeRunProblem(), "");
  EXPECT_EQ(children, 1);
  // DOS paths stay DOS paths, quotes and blanks as typed, "%" not a parameter.
  EXPECT_EQ(result("WORK"), " hello C:\\X\\Y \"a  b\" 50% /S\r\n" + rootOnC() + "\\WORK\r\n");
  // Nothing in a tail is a redirection or a pipe: the program gets it whole.
  r = runner->execute(rootOnC() + "\\PROG\\TAILDIR.COM", "a>D:\\WORK\\X.TXT|sort <D:\\IN");
  EXPECT_EQ(r.error, dos::Error::kOk);
  EXPECT_EQ(result("WORK"), " a>D:\\WORK\\X.TXT|sort <D:\\IN\r\n" + rootOnC() + "\\WORK\r\n");
  EXPECT_FALSE(fs::exists(root + "/WORK/X.TXT"));
  EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
  EXPECT_EQ(dos->currentDirectory(), rootOnC() + "\\WORK");
}

TEST_F(DosEmulatorTest, AnExeRunsOnDriveDWithTheCurrentDirectoryOfD) {
  ASSERT_EQ(dos->changeDirectory("D:\\WORK"), dos::Error::kOk);
  dos::ExecResult r = runner->execute("D:\\PROG\\TAILDIR.EXE", "");
  EXPECT_EQ(r.error, dos::Error::kOk);
  EXPECT_EQ(result("WORK"), "\r\nD:\\WORK\r\n");
  // A tail cut at its carriage return, as DOS ends a tail there.
  r = runner->execute("D:\\PROG\\TAILDIR.EXE", " one\r\nexit");
  EXPECT_EQ(result("WORK"), " one\r\nD:\\WORK\r\n");
  EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
}

// Names longer than 8.3, blanks and leading dots, as a menu home under
// ~/.local has them: DOSBox is led there through its own short aliases.
TEST_F(DosEmulatorTest, DirectoriesWithLongHostNamesAreEnteredThroughTheirAliases) {
  for (const char* name : {"Work Files", "Work Flows"}) fs::create_directories(root + "/" + name);
  fs::create_directories(root + "/Work Files/.local/programs dir");
  fs::copy_file(root + "/PROG/TAILDIR.COM", root + "/Work Files/.local/programs dir/tail dir.com");
  std::string work = root + "/Work Files/.local";
  std::string dosWork = dos->dosPath(work);
  ASSERT_FALSE(dosWork.empty());
  ASSERT_EQ(dos->changeDirectory(dosWork), dos::Error::kOk);
  dos::ExecResult r = runner->execute(dosWork + "\\PROGRAMS DIR\\TAIL DIR.COM", " in");
  EXPECT_EQ(r.error, dos::Error::kOk);
  std::string expected = dos::emulator::DosboxDirectory(root, "Work Files/.local");
  EXPECT_EQ(expected.substr(expected.size() - 8), "\\LOCAL~1");
  EXPECT_EQ(ReadFile(work + "/RESULT.TXT"), " in\r\nD:" + expected + "\r\n");
}

TEST_F(DosEmulatorTest, BatchFilesAndCommandProcessorLinesRunInTheEmulator) {
  WriteFile(root + "/PROG/GO.BAT", "@echo off\r\nD:\\PROG\\TAILDIR.COM batch %1\r\n");
  std::string comspec = dos->getEnv("COMSPEC");
  ASSERT_FALSE(comspec.empty());
  ASSERT_EQ(dos->changeDirectory("D:\\WORK"), dos::Error::kOk);
  // An item's batch file, through the command processor.
  EXPECT_EQ(runner->execute(comspec, "/C D:\\PROG\\GO.BAT one").error, dos::Error::kOk);
  EXPECT_EQ(result("WORK"), " batch one\r\nD:\\WORK\r\n");
  // A linked item's line: the program, then the document in DOS form.
  EXPECT_EQ(runner->execute(comspec, "/C D:\\PROG\\TAILDIR.COM /RD:\\WORK\\LETTER.TXT").error,
            dos::Error::kOk);
  EXPECT_EQ(result("WORK"), " /RD:\\WORK\\LETTER.TXT\r\nD:\\WORK\r\n");
  // A typed command with a bare name, found in the current directory.
  ASSERT_EQ(dos->changeDirectory("D:\\PROG"), dos::Error::kOk);
  EXPECT_EQ(runner->execute(comspec, "/C taildir.exe typed").error, dos::Error::kOk);
  EXPECT_EQ(result("PROG"), " typed\r\nD:\\PROG\r\n");
  EXPECT_EQ(children, 3);
  EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
}

TEST_F(DosEmulatorTest, TheUsersOwnConfigurationIsReadFirst) {
  // The user's start-up mounts drives of its own: its E: is there, and the
  // shell's C: and D: still win.
  fs::create_directories(root + "/USER");
  WriteFile(root + "/user.conf", "[autoexec]\nmount e \"" + root + "/USER\"\nmount c \"" + root +
                                     "/USER\"\necho user>E:\\USERRAN.TXT\n");
  runner->emulator.config = root + "/user.conf";
  ASSERT_EQ(dos->changeDirectory("D:\\WORK"), dos::Error::kOk);
  EXPECT_EQ(runner->execute(rootOnC() + "\\PROG\\TAILDIR.COM", " x").error, dos::Error::kOk);
  EXPECT_EQ(ReadFile(root + "/USER/USERRAN.TXT"), "user\r\n");
  EXPECT_EQ(result("WORK"), " x\r\nD:\\WORK\r\n");
  // Without a setting, DOSBox's usual one in the home directory.
  WriteFile(root + "/.dosbox/dosbox-0.74-3.conf",
            "[autoexec]\nmount e \"" + root + "/USER\"\necho usual>E:\\USERRAN.TXT\n");
  runner->emulator.configSet = false;
  EXPECT_EQ(runner->execute("D:\\PROG\\TAILDIR.COM", " y").error, dos::Error::kOk);
  EXPECT_EQ(ReadFile(root + "/USER/USERRAN.TXT"), "usual\r\n");
  EXPECT_EQ(result("WORK"), " y\r\nD:\\WORK\r\n");
}

TEST_F(DosEmulatorTest, TheEmulatorGetsAPrivateConfigurationAfterTheUsers) {
  // An emulator that notes its arguments and its configuration file's
  // permissions while it runs.
  std::string fake = root + "/fake-emulator";
  WriteFile(fake, "#!/bin/sh\nprintf '%s|' \"$1\" \"$2\" \"$3\" >'" + root +
                      "/args'\nstat -L -c %a \"$4\" >>'" + root +
                      "/args'\ngrep -c TAILLOAD \"$4\" >>'" + root + "/args'\n");
  fs::permissions(fake, fs::perms::owner_all);
  WriteFile(root + "/user.conf", "[cpu]\ncycles=max\n");
  makeDos(HeadlessEnvironment(root), fake);
  runner->emulator.config = root + "/user.conf";
  EXPECT_EQ(runner->execute("D:\\PROG\\TAILDIR.COM", "").error, dos::Error::kOk);
  EXPECT_EQ(ReadFile(root + "/args"), "-conf|" + root + "/user.conf|-conf|600\n1\n");
  EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
}

// What the emulator prints goes to its log, never over the screen the shell
// shows after the run; only the user's own regular file is written.
TEST_F(DosEmulatorTest, TheEmulatorsMessagesGoToItsLog) {
  std::string fake = root + "/fake-emulator";
  WriteFile(fake, "#!/bin/sh\necho 'CONFIG:Loading'\necho 'MIXER:no sound' >&2\n");
  fs::permissions(fake, fs::perms::owner_all);
  makeDos(HeadlessEnvironment(root), fake);
  EXPECT_EQ(runner->execute("D:\\PROG\\TAILDIR.COM", "").error, dos::Error::kOk);
  std::string log = root + "/.local/state/zelmmenu/dosbox.log";
  EXPECT_EQ(ReadFile(log), "CONFIG:Loading\nMIXER:no sound\n");
  EXPECT_EQ(fs::status(log).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::remove(log);
  fs::create_symlink(root + "/elsewhere", log);
  EXPECT_EQ(dos::emulator::EmulatorLogFile(HeadlessEnvironment(root)), "/dev/null");
  EXPECT_EQ(dos::emulator::EmulatorLogFile({"XDG_STATE_HOME=" + root + "/state"}),
            root + "/state/zelmmenu/dosbox.log");
}

TEST_F(DosEmulatorTest, ASignalThatEndsTheShellReachesTheEmulatorAndRemovesItsConfiguration) {
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string fake = root + "/fake-emulator";
  WriteFile(fake, "#!/bin/sh\ntrap 'echo passed-on >\"" + root +
                      "/term\"; exit 0' TERM\nkill -TERM $PPID\n"
                      "for i in $(seq 500); do sleep 0.01; done\n");
  fs::permissions(fake, fs::perms::owner_all);
  makeDos(HeadlessEnvironment(root), fake);
  EXPECT_EXIT(
      {
        cleanup::InstallSignalHandlers();
        runner->execute("D:\\PROG\\TAILDIR.COM", "");
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(ReadFile(root + "/term"), "passed-on\n");
  EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
}

TEST_F(DosEmulatorTest, WhenItCannotRunTheProblemIsSaidAndNothingIsLeft) {
  std::vector<std::string> noDisplay = HeadlessEnvironment(root);
  noDisplay.erase(noDisplay.begin() + 3);  // SDL_VIDEODRIVER
  std::vector<std::string> noDosbox = HeadlessEnvironment(root);
  noDosbox[0] = "PATH=" + root + "/tmp";
  std::vector<std::string> noTemporary = HeadlessEnvironment(root);
  noTemporary[2] = "TMPDIR=" + root + "/missing";
  struct Case {
    std::vector<std::string> environment;
    std::string emulator, problem;
    int children;
  } cases[] = {
      {noDosbox, "dosbox", "DOS program needs dosbox: apt install dosbox", 0},
      {HeadlessEnvironment(root), "zelm-no-such-emulator",
       "DOS program needs zelm-no-such-emulator: not found", 0},
      {HeadlessEnvironment(root), "", "DOS programs are off: ZELM_DOS_EMULATOR is empty", 0},
      {noDisplay, "dosbox", "no display for the DOS emulator: set SDL_VIDEODRIVER=caca", 0},
      {HeadlessEnvironment(root), "false", "the DOS emulator failed: false ended with status 1", 1},
      {noTemporary, "false", "DOS program cannot start: no temporary files for the DOS emulator",
       0},
  };
  for (const Case& c : cases) {
    children = 0;
    makeDos(c.environment, c.emulator);
    ASSERT_EQ(dos->changeDirectory("D:\\WORK"), dos::Error::kOk);
    dos::ExecResult r = runner->execute("D:\\PROG\\TAILDIR.COM", " x");
    EXPECT_NE(r.error, dos::Error::kOk) << c.problem;
    EXPECT_EQ(runner->takeRunProblem(), c.problem);
    EXPECT_EQ(runner->takeRunProblem(), "") << "taken once";
    EXPECT_EQ(children, c.children) << c.problem;
    EXPECT_FALSE(fs::exists(root + "/WORK/RESULT.TXT")) << c.problem;
    EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp")) << c.problem;
  }
  // A host program afterwards runs as before, with no problem left over.
  EXPECT_EQ(runner->execute("C:\\BIN\\TRUE.EXE", "").error, dos::Error::kOk);
  EXPECT_EQ(runner->takeRunProblem(), "");
}

// The run loop around a DOS program: swapped to a disk file, the list back,
// and the box instead of the fallback when the emulator is missing.
class DosItemRunTest : public ItemsFixture {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_EMULATOR();
    ItemsFixture::SetUp();
    fs::create_directories(root + "/tmp");
    PutProgramsOnOwnPath(root);
    fs::copy_file(ProgramsDirectory() + "/TAILDIR.COM", root + "/TAILDIR.COM");
  }
  void restart(const std::string& emulator) {
    MachineOptions options;
    options.environment = HeadlessEnvironment(root);
    startMachine(options);
    machine->runner.emulator.program = emulator;
    machine->runner.emulator.configSet = true;
    XmsDetect(shell->machine, shell->swap);
    InitSwapExecutor(shell->machine, shell->swap);
    shell->heap.allocate(4096);
    // Swapped to the disk file in the item's directory.
    shell->swap.policy.EmsAllowed = false;
    shell->swap.policy.XmsAllowed = false;
    putItem({"A", "TAILDIR", "COM", "D:\\", "/Q x", "", ""});
  }
  void runFirstItem() {
    console.pushKey(keys::kEnter);
    shell->RunLoopStop = false;
    ItemRunLoop(*shell);
  }
};

TEST_F(DosItemRunTest, ASwappedDosItemRunsAndTheSwapFileIsGone) {
  restart("dosbox");
  runFirstItem();
  EXPECT_TRUE(console.exhausted()) << "no box";
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_EQ(readHostFile("RESULT.TXT"), " /Q x\r\nD:\\\r\n");
  EXPECT_FALSE(hostExists("$$$MENU.ZL$"));
  EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
}

TEST_F(DosItemRunTest, NoEmulatorGivesItsBoxAndTheListBack) {
  restart("zelm-no-such-emulator");
  std::string box;
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  shell->RunLoopStop = false;
  ItemRunLoop(*shell);
  EXPECT_TRUE(Has(box, " ERROR "));
  EXPECT_TRUE(Has(box, "DOS program needs zelm-no-such-emulator: not found"));
  EXPECT_FALSE(Has(box, "I can't SWAP now"));
  EXPECT_TRUE(console.exhausted()) << "one box, then the list";
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
  EXPECT_FALSE(hostExists("RESULT.TXT"));
  EXPECT_FALSE(hostExists("$$$MENU.ZL$"));
  EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
}

TEST_F(DosItemRunTest, ALinkedItemsDosProgramOpensTheDocumentSwappedOrNot) {
  fs::create_directories(root + "/DOCS");
  LinkItem link{};
  link.DocumentName.assign("LETTER.TXT");
  link.DocumentDirectory.assign("D:\\DOCS");
  link.ProgramFileName.assign("TAILDIR.COM");
  link.ProgramFullName.assign("D:\\TAILDIR.COM");
  link.ProgramParameters.assign("/R");
  std::string bytes(sizeof(LinkItem), '\0');
  std::memcpy(bytes.data(), &link, sizeof(LinkItem));
  struct Case {
    const char* mode;
    const char* emulator;
  } cases[] = {{"", "dosbox"}, {"NOSWAP", "dosbox"}, {"", "zelm-none"}, {"NOSWAP", "zelm-none"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.emulator);
    restart(c.emulator);
    writeHostFile("ZELMLINK.DBF", bytes);
    fs::remove(root + "/DOCS/RESULT.TXT");
    shell->SwapMode = c.mode;
    bool missing = std::string(c.emulator) == "zelm-none";
    std::string box;
    console.pushKey(keys::kEnter);
    if (missing) {
      snapshot(box);
      console.pushKey(keys::kEnter);
    }
    shell->RunLoopStop = false;
    LinkRunLoop(*shell);
    EXPECT_TRUE(console.exhausted());
    EXPECT_FALSE(shell->RunLoopStop);
    EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
    if (missing) {
      EXPECT_TRUE(Has(box, "DOS program needs zelm-none: not found"));
      EXPECT_FALSE(fs::exists(root + "/DOCS/RESULT.TXT"));
    } else {
      EXPECT_EQ(ReadFile(root + "/DOCS/RESULT.TXT"), " /RD:\\DOCS\\LETTER.TXT\r\nD:\\DOCS\r\n");
    }
    EXPECT_FALSE(hostExists("MENU$$$.ZL$"));
    EXPECT_TRUE(NoTemporaryFilesIn(root + "/tmp"));
  }
}

}  // namespace
