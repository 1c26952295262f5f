#include <fcntl.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "support/temp_drive.hpp"

namespace {

using dos::Error;
constexpr dos::LineMeaning kHost = dos::LineMeaning::kHost;

class DosExec : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    mkdir("Data");
    write("Data/File.txt", "");
    mkdir("Sub Dir");
    // Writes its arguments, its working directory and PATH, one per line.
    write("show",
          "#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$OUT\"\npwd -P >>\"$OUT\"\n"
          "printf '%s\\n' \"$PATH\" >>\"$OUT\"\nexit 7\n",
          0755);
    makeDos("", {testsupport::OwnSearchPath(), "OUT=" + host("out.txt")});
    runner->beforeChild = [this] { events.push_back("before"); };
    runner->afterChild = [this] { events.push_back("after"); };
  }
  std::string real(const std::string& name) const {
    char buffer[PATH_MAX];
    return ::realpath(host(name).c_str(), buffer) ? buffer : "";
  }
  std::vector<std::string> events;
};

TEST_F(DosExec, RunsAProgramWithItsArgumentsInHostForm) {
  ASSERT_EQ(dos->changeDirectory("D:\\DATA"), Error::kOk);
  dos::ExecResult r = runner->execute("D:\\SHOW.EXE", " d:\\data\\file.txt \"two  words\" /X C:\\");
  EXPECT_EQ(r.error, Error::kOk);
  EXPECT_EQ(r.exitStatus, 7);
  // A drive word is translated with the host's case; the child starts in the
  // current directory and sees the host's own PATH.
  EXPECT_EQ(read("out.txt"), host("Data/File.txt") + "\ntwo  words\n/X\n/\n" + real("Data") + "\n" +
                                 testsupport::HostToolsDirectory() + "\n");
  EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(dos->currentDirectory(), "D:\\DATA");  // a direct run does not move it
}

// The environment the child starts with says where it is: PWD is its working
// directory, whatever the shell's own PWD was.
TEST_F(DosExec, TheChildsPwdIsItsWorkingDirectory) {
  write("environ", "#!/bin/sh\n/bin/cat /proc/$$/environ >\"$OUT\"\n", 0755);
  makeDos("", {"PWD=/stale/start", "OUT=" + host("out.txt"), "PWD=/stale/again"});
  ASSERT_EQ(dos->changeDirectory("D:\\SUB DIR"), Error::kOk);
  ASSERT_EQ(runner->execute("D:\\ENVIRON.EXE", "").exitStatus, 0);
  std::vector<std::string> pwd;
  std::string environ = read("out.txt");
  for (std::size_t at = 0; at < environ.size();) {
    std::size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    std::string entry = environ.substr(at, end - at);
    if (entry.rfind("PWD=", 0) == 0) pwd.push_back(entry);
    at = end + 1;
  }
  EXPECT_EQ(pwd, std::vector<std::string>{"PWD=" + host("Sub Dir")});
}

TEST_F(DosExec, MissingOrUnrunnableProgramsGiveDosCodes) {
  write("plain.exe", "data", 0644);
  mkdir("Dir.exe");
  EXPECT_EQ(runner->execute("D:\\NONE.EXE", "").error, Error::kFileNotFound);
  EXPECT_EQ(runner->execute("D:\\NODIR\\NONE.EXE", "").error, Error::kFileNotFound);
  EXPECT_EQ(runner->execute("", "").error, Error::kFileNotFound);
  EXPECT_EQ(runner->execute("D:\\PLAIN.EXE", "").error, Error::kAccessDenied);
  EXPECT_EQ(runner->execute("D:\\DIR.EXE", "").error, Error::kAccessDenied);
  EXPECT_TRUE(events.empty());
}

TEST_F(DosExec, AnExecutableWithoutAFormatRunsAsAShellScript) {
  write("noshebang", "exit 5\n", 0755);
  EXPECT_EQ(runner->execute("D:\\NOSHEBANG.EXE", "").exitStatus, 5);
}

TEST_F(DosExec, CommandProcessorLineKeepsTheDirectoryItEndsIn) {
  std::string comspec = dos->getEnv("COMSPEC");
  ASSERT_EQ(comspec, dos->dosPath("/bin/sh"));
  dos::ExecResult r = runner->execute(comspec, "/C cd D:\\DATA && exit 3", kHost);
  EXPECT_EQ(r.error, Error::kOk);
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(dos->currentDirectory(), "D:\\DATA");
  // Relative moves from there, a name with a blank, and redirection to a DOS name.
  r = runner->execute(comspec, "/c cd .. ; cd \"Sub Dir\" ; echo hi >D:\\DATA\\NOTE.TXT", kHost);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(dos->currentDirectory(), "D:\\SUB DIR");
  EXPECT_EQ(read("Data/NOTE.TXT"), "hi\n");
  // A line may end on another drive.
  r = runner->execute(comspec, "/C cd /usr", kHost);
  EXPECT_EQ(dos->currentDirectory(), "C:\\USR");
  EXPECT_EQ(*dos->currentDirectory(3), "D:\\SUB DIR");
  EXPECT_EQ(events.size(), 6u);
}

TEST_F(DosExec, DosWildcardsInALineMatchHostNamesOfEitherCase) {
  write("Data/Other.TXT", "");
  write("Data/noext", "");
  std::string comspec = dos->getEnv("COMSPEC");
  ASSERT_EQ(runner->execute(comspec, "/C ls -d D:\\DATA\\*.txt >D:\\LIST", kHost).exitStatus, 0);
  EXPECT_EQ(read("LIST"), host("Data/File.txt") + "\n" + host("Data/Other.TXT") + "\n");
  ASSERT_EQ(runner->execute(comspec, "/C cd D:\\DATA && ls *.* >D:\\LIST", kHost).exitStatus, 0);
  EXPECT_EQ(read("LIST"), "File.txt\nOther.TXT\n");  // a bare word is the shell's own
  ASSERT_EQ(runner->execute(comspec, "/C ls D:*.* >D:\\LIST", kHost).exitStatus, 0);
  EXPECT_EQ(read("LIST"), host("Data/File.txt") + "\n" + host("Data/Other.TXT") + "\n" +
                              host("Data/noext") + "\n");
}

TEST_F(DosExec, ADirectoryThatNoDriveMapsIsNotTaken) {
  dos::Dos onlyD({{'C', host("Data")}, {'D', root}}, "/zelm", root, {});
  dos::ProgramRunner onlyDRunner(onlyD);
  std::string comspec = onlyD.getEnv("COMSPEC");
  EXPECT_EQ(comspec, "");  // /bin/sh has no DOS name here
  ASSERT_EQ(onlyD.changeDirectory("D:\\SUB DIR"), Error::kOk);
  write("sh", "#!/bin/sh\nexec /bin/sh \"$@\"\n", 0755);
  EXPECT_EQ(onlyDRunner.execute("D:\\SH", "/C cd /", kHost).exitStatus, 0);
  EXPECT_EQ(onlyD.currentDirectory(), "D:\\SUB DIR");
  EXPECT_EQ(onlyDRunner.execute("D:\\SH", "/C cd ..", kHost).exitStatus, 0);
  EXPECT_EQ(onlyD.currentDirectory(), "D:\\");
}

TEST_F(DosExec, ALineThatExecsOrFailsStillReportsItsStatus) {
  std::string comspec = dos->getEnv("COMSPEC");
  EXPECT_EQ(runner->execute(comspec, "/C exit 9", kHost).exitStatus, 9);
  EXPECT_EQ(runner->execute(comspec, "/C nosuchcommand-zelm 2>/dev/null", kHost).exitStatus, 127);
  EXPECT_EQ(runner->execute(comspec, "/C cd D:\\DATA; exec true", kHost).exitStatus, 0);
  EXPECT_EQ(dos->currentDirectory(), "D:\\");  // exec left no note
}

// A host script named *.BAT runs through the interpreter its "#!" line
// names, with that line's one argument, never through the shell.
TEST_F(DosExec, ABatchFileWithAnInterpreterLineRunsThroughThatInterpreter) {
  write("interp", "#!/bin/sh\nprintf '%s|' \"$@\" >\"$OUT\"\n", 0755);
  write("Py.bat", "#!" + host("interp") + " -x\nimport sys\n", 0644);
  for (bool throughShell : {false, true}) {
    SCOPED_TRACE(throughShell ? "through the command processor" : "directly");
    std::filesystem::remove(host("out.txt"));
    dos::ExecResult r = throughShell ? runner->execute(dos->getEnv("COMSPEC"), "/C D:\\PY.BAT arg")
                                     : runner->execute("D:\\PY.BAT", " arg");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(read("out.txt"), "-x|" + host("Py.bat") + "|arg|");
  }
}

// What a typed line holds reaches the host in its encoding, and a DOS name
// below a missing directory is the host's name for it, not a mangled word.
TEST_F(DosExec, ATypedLineReachesTheHostInItsEncodingWithEveryDosName) {
  write("Data/caf\xC3\xA9.txt", "from the accented file\n");
  std::string comspec = dos->getEnv("COMSPEC");
  ASSERT_EQ(
      runner->execute(comspec, "/C cd D:\\DATA && cat caf\x82.txt >D:\\O.TXT", kHost).exitStatus,
      0);
  EXPECT_EQ(read("O.TXT"), "from the accented file\n");
  ASSERT_EQ(
      runner->execute(comspec, "/C mkdir -p D:\\NEW\\SUB && echo x >D:\\NEW\\SUB\\F.TXT", kHost)
          .exitStatus,
      0);
  EXPECT_EQ(read("NEW/SUB/F.TXT"), "x\n");
  ASSERT_EQ(runner
                ->execute(comspec,
                          "/C echo Donn\x82"
                          "es >NUL; echo \x90t\x82 >D:\\O.TXT",
                          kHost)
                .exitStatus,
            0);
  EXPECT_EQ(read("O.TXT"), "\xC3\x89t\xC3\xA9\n");
  EXPECT_FALSE(exists("NUL"));
  EXPECT_FALSE(exists("Data/NUL"));
}

// A NUL byte, which only a damaged field can hold, stops the run with a
// problem to show, on every route.
TEST_F(DosExec, ATailWithANulByteIsNotRunAndSaysWhy) {
  constexpr char kTail[] = " a\0;touch D:\\PWN b";
  const std::string tail(kTail, sizeof kTail - 1);
  for (bool throughShell : {false, true}) {
    SCOPED_TRACE(throughShell ? "through the command processor" : "directly");
    dos::ExecResult r = throughShell
                            ? runner->execute(dos->getEnv("COMSPEC"), "/C D:\\SHOW.EXE" + tail)
                            : runner->execute("D:\\SHOW.EXE", tail);
    EXPECT_EQ(r.error, Error::kBadFormat);
    EXPECT_NE(runner->takeRunProblem().find("NUL byte"), std::string::npos);
    EXPECT_FALSE(exists("out.txt"));
    EXPECT_FALSE(exists("PWN"));
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(DosExec, BatchFilesRunAsScriptsOfTheShell) {
  // A host script (its "#!" line), not executable: a batch file of DOS's
  // own would go to the DOS emulator.
  write("Go.bat", "#!/bin/sh\necho \"$1\" >\"$OUT\"\nexit 4\n", 0644);
  dos::ExecResult r = runner->execute("D:\\GO.BAT", "D:\\DATA");
  EXPECT_EQ(r.error, Error::kOk);
  EXPECT_EQ(r.exitStatus, 4);
  EXPECT_EQ(read("out.txt"), host("Data") + "\n");
  // Through the command processor, as the shell starts a batch file.
  r = runner->execute(dos->getEnv("COMSPEC"), "/C D:\\GO.BAT word");
  EXPECT_EQ(r.exitStatus, 4);
  EXPECT_EQ(read("out.txt"), "word\n");
}

TEST_F(DosExec, TheCommandWordIsFoundAsDosFindsIt) {
  mkdir("Bin");
  write("Bin/tool", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >\"$OUT\"\n", 0755);
  write("Bin/Here.bat", "#!/bin/sh\necho bat \"$1\" >\"$OUT\"\n", 0644);
  makeDos("", {"PATH=" + host("Bin"), "OUT=" + host("out.txt")});
  std::string comspec = dos->getEnv("COMSPEC");
  // Along the DOS PATH, and a switch right after the name is an argument.
  ASSERT_EQ(runner->execute(comspec, "/C TOOL.EXE/X D:\\DATA").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), host("Bin/tool") + "|/X|" + host("Data") + "|");
  // In the current directory, as DOS looks there first.
  ASSERT_EQ(dos->changeDirectory("D:\\BIN"), Error::kOk);
  ASSERT_EQ(runner->execute(comspec, "/C here.bat one").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), "bat one\n");
  // Host commands and built-ins are the host shell's.
  ASSERT_EQ(runner->execute(comspec, "/C echo TOOL.EXE >D:\\OUT.TXT").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), "TOOL.EXE\n");
}

TEST_F(DosExec, AnotherCommandProcessorGetsSlashCAndTheLine) {
  write("other", "#!/bin/sh\nprintf '%s|' \"$@\" >\"$OUT\"\n", 0755);
  makeDos("", {"OUT=" + host("out.txt"), "COMSPEC=" + host("other")});
  ASSERT_EQ(dos->getEnv("COMSPEC"), "D:\\OTHER");
  EXPECT_EQ(runner->execute("D:\\OTHER", "/C dir D:\\DATA").exitStatus, 0);
  EXPECT_EQ(read("out.txt"), "/C|dir D:\\DATA|");
}

TEST_F(DosExec, InterruptsReachTheChildButNotTheShell) {
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);
  std::string comspec = dos->getEnv("COMSPEC");
  // The child's interrupt to its parent is ignored while the shell waits.
  EXPECT_EQ(runner->execute(comspec, "/C kill -INT $PPID; exit 2", kHost).exitStatus, 2);
  // The child itself has the default handling and dies of it.
  EXPECT_EQ(runner->execute(comspec, "/C kill -INT $$; sleep 1", kHost).exitStatus, 128 + SIGINT);
  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// Standard input and output of the children: nothing to read, and their
// output out of the test's way, for as long as this lives.
class QuietChildren {
 public:
  QuietChildren() {
    std::fflush(stdout);
    in_ = ::dup(0);
    out_ = ::dup(1);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietChildren() {
    ::dup2(in_, 0);
    ::dup2(out_, 1);
    ::close(in_);
    ::close(out_);
  }
  QuietChildren(const QuietChildren&) = delete;
  QuietChildren& operator=(const QuietChildren&) = delete;

 private:
  int in_ = -1;
  int out_ = -1;
};

// Every name under the drive's directory, relative to it.
std::set<std::string> NamesUnder(const std::string& root) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    names.insert(std::filesystem::relative(entry.path(), root).string());
  }
  return names;
}

// A tail run directly and through the command processor: the program's
// arguments and what it read, and the one file (if any) that the run makes
// or changes. Only <, >, >> and | mean anything, and only to the command
// processor; everything else reaches the program alike both ways.
TEST_F(DosExec, ATailReachesTheProgramAlikeDirectlyAndThroughTheCommandProcessor) {
  // Notes its arguments and what it read, then writes one line.
  write("args",
        "#!/bin/sh\ninput=$(cat)\nprintf '[%s]' \"$@\" >>\"$OUT\"\n"
        "printf ' in:%s\\n' \"$input\" >>\"$OUT\"\necho stdout\n",
        0755);
  write("Data/In.txt", "from file");
  const std::string r = root;
  struct Case {
    const char* tail;
    std::string direct;
    std::string throughShell;
    std::string file = "";  // made or changed by the run through the command processor
    std::string fileBytes = "";
  };
  const Case cases[] = {
      {" a  b\tc", "[a][b][c] in:\n", "[a][b][c] in:\n"},
      {" \"two  words\" \"\" x", "[two  words][][x] in:\n", "[two  words][][x] in:\n"},
      {" A\\B /RD:\\DOCS\\X.TXT \\LONE", "[A\\B][/RD:\\DOCS\\X.TXT][\\LONE] in:\n",
       "[A\\B][/RD:\\DOCS\\X.TXT][\\LONE] in:\n"},
      {" d:\\data\\file.txt \"D:\\SUB DIR\" D:X",
       "[" + r + "/Data/File.txt][" + r + "/Sub Dir][" + r + "/X] in:\n",
       "[" + r + "/Data/File.txt][" + r + "/Sub Dir][" + r + "/X] in:\n"},
      {" a;touch D:\\PWN1", "[a;touch][" + r + "/PWN1] in:\n", "[a;touch][" + r + "/PWN1] in:\n"},
      {" $(touch PWN2) `touch PWN3` $HOME %PATH%",
       "[$(touch][PWN2)][`touch][PWN3`][$HOME][%PATH%] in:\n",
       "[$(touch][PWN2)][`touch][PWN3`][$HOME][%PATH%] in:\n"},
      {" x && touch PWN4 & y", "[x][&&][touch][PWN4][&][y] in:\n",
       "[x][&&][touch][PWN4][&][y] in:\n"},
      {" 'single' *.* ? ~", "['single'][*.*][?][~] in:\n", "['single'][*.*][?][~] in:\n"},
      {" x | ARGS.EXE y", "[x][|][ARGS.EXE][y] in:\n", "[x] in:\n[y] in:stdout\n"},
      {" \"a|b\" x|ARGS.EXE", "[a|b][x|ARGS.EXE] in:\n", "[a|b][x] in:\n[] in:stdout\n"},
      {" x >D:\\NEW.TXT", "[x][>D:\\NEW.TXT] in:\n", "[x] in:\n", "NEW.TXT", "stdout\n"},
      {" x >> \"D:\\SUB DIR\\APP.TXT\"", "[x][>>][" + r + "/Sub Dir/App.txt] in:\n", "[x] in:\n",
       "Sub Dir/App.txt", "old\nstdout\n"},
      {" <D:\\DATA\\IN.TXT y", "[<D:\\DATA\\IN.TXT][y] in:\n", "[y] in:from file\n"},
      {" x >NUL", "[x][>NUL] in:\n", "[x] in:\n"},
  };
  std::string comspec = dos->getEnv("COMSPEC");
  QuietChildren quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    for (bool throughShell : {false, true}) {
      SCOPED_TRACE(throughShell ? "through the command processor" : "directly");
      std::filesystem::remove(host("out.txt"));
      std::filesystem::remove(host("NEW.TXT"));
      write("Sub Dir/App.txt", "old\n");
      std::set<std::string> before = NamesUnder(root);
      dos::ExecResult run = throughShell
                                ? runner->execute(comspec, std::string("/C D:\\ARGS.EXE") + c.tail)
                                : runner->execute("D:\\ARGS.EXE", c.tail);
      EXPECT_EQ(run.error, Error::kOk);
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(read("out.txt"), throughShell ? c.throughShell : c.direct);
      std::set<std::string> expected = before;
      expected.insert("out.txt");
      if (throughShell && !c.file.empty()) {
        expected.insert(c.file);
        EXPECT_EQ(read(c.file), c.fileBytes);
      } else {
        EXPECT_EQ(read("Sub Dir/App.txt"), "old\n");
      }
      EXPECT_EQ(NamesUnder(root), expected);
    }
  }
}

// A line typed in the DOS window is the host shell's, quotes and all: its
// DOS names are translated also inside quotes and stay inside them, a name
// right inside quotes to where they close, one after a blank to the next.
TEST_F(DosExec, AHostLineTranslatesDosNamesInsideQuotesAndKeepsThem) {
  mkdir("It's $HOME");
  struct Case {
    const char* line;
    std::string output;
  };
  const std::string r = root;
  const Case cases[] = {
      {"echo \"x D:\\DATA\" >D:\\O.TXT", "x " + r + "/Data\n"},
      {"echo \"Backup of D:\\DATA\" > D:\\O.TXT", "Backup of " + r + "/Data\n"},
      {"printf '%s|' 'y D:\\DATA' \"D:\\SUB DIR\" D:\\DATA >D:\\O.TXT",
       "y " + r + "/Data|" + r + "/Sub Dir|" + r + "/Data|"},
      {"ls \"D:\\DATA\" >D:\\O.TXT", "File.txt\n"},
      {"echo 'D:\\SUB DIR\\NEW FILE' >D:\\O.TXT", r + "/Sub Dir/NEW FILE\n"},
      {"printf '%s|' \"D:\\IT'S $HOME\\X\" >D:\\O.TXT", r + "/It's $HOME/X|"},
      {"echo A\\\\B \"$((1+2))\" >D:\\O.TXT", "A\\B 3\n"},
  };
  std::string comspec = dos->getEnv("COMSPEC");
  QuietChildren quiet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove(host("O.TXT"));
    dos::ExecResult run = runner->execute(comspec, std::string("/C ") + c.line, kHost);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(read("O.TXT"), c.output);
  }
}

}  // namespace
