// The PC's command processor: command lines and batch files run as DOS's
// COMMAND.COM runs them, on a fresh drive D: with the tests' helper
// programs in D:\BIN on the PATH, with their exact output and the files
// they leave; then the bad inputs.
#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "dospc/command_run.hpp"
#include "support/temp_drive.hpp"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

class Command : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    dos->setShortNames(true);
    for (const char* name : {"UPCASE.COM", "RETCODE.COM", "ARGS.COM", "KEYWAIT.COM", "SHELL.COM"}) {
      mkdir("BIN");
      fs::copy_file(std::string(ZELM_DOS_CORPUS) + "/command/" + name, host("BIN/") + name);
    }
  }
  dospc::CommandResult run(const std::string& line, const std::string& keys = "",
                           int keysAfterChecks = 0) {
    dospc::CommandRequest request;
    request.line = line;
    request.keys = keys;
    request.keysAfterChecks = keysAfterChecks;
    request.variables = {"COMSPEC=C:\\COMMAND.COM", "PATH=D:\\BIN", "PROMPT=$P$G"};
    return dospc::RunCommandLine(*dos, request);
  }
  void place(const Files& files) {
    for (const auto& [name, bytes] : files) {
      write(name, bytes);
      // 5 January 2027, 4:55 in the morning, local time: what DIR shows.
      std::tm when{};
      when.tm_year = 127;
      when.tm_mon = 0;
      when.tm_mday = 5;
      when.tm_hour = 4;
      when.tm_min = 55;
      when.tm_isdst = -1;
      utimbuf times{std::mktime(&when), std::mktime(&when)};
      ::utime(host(name).c_str(), &times);
    }
  }
  // Every file left on D: but the helpers, by its name below the drive.
  Files files() const {
    Files out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      std::string name = fs::relative(entry.path(), root).string();
      if (name.rfind("BIN", 0) == 0) continue;
      out[name] = entry.is_regular_file() ? read(name) : "<dir>";
    }
    return out;
  }
};

struct Case {
  const char* name;
  Files before;
  std::string line;
  std::string keys;
  std::string output;
  Files after = {};  // every file left; the same as before when empty
  int exitCode = 0;
};

const std::string kEchoHi = "\r\nD:\\>echo hi\r\nhi\r\n";

const Case kCases[] = {
    {"echo text as typed", {}, "ECHO hello  world", "", "hello  world\r\n"},
    {"echo dot is an empty line", {}, "ECHO.", "", "\r\n"},
    {"echo alone says the state", {}, "ECHO", "", "ECHO is on\r\n"},
    {"batch line shown with the prompt", {{"T.BAT", "echo hi\r\n"}}, "T", "", kEchoHi},
    {"at sign and echo off hide lines",
     {{"T.BAT", "@echo off\r\nrem not shown\r\necho shown\r\necho\r\n"}},
     "T",
     "",
     "shown\r\nECHO is off\r\n"},
    {"parameters and shift",
     {{"P.BAT", "@echo off\r\necho %0 %1 %2\r\nshift\r\necho %0 %1 [%9]\r\n"}},
     "P.BAT a,b",
     "",
     "P.BAT a b\r\na b []\r\n"},
    {"percent signs and variables",
     {{"V.BAT", "@echo off\r\nset A=x y\r\necho 100%% %A% [%NOPE%] 5%\r\n"}},
     "V",
     "",
     "100% x y [] 5\r\n"},
    {"set lists the environment",
     {},
     "SET",
     "",
     "COMSPEC=C:\\COMMAND.COM\r\nPATH=D:\\BIN\r\nPROMPT=$P$G\r\n"},
    {"set without an equals sign", {}, "SET X", "", "Syntax error\r\n"},
    {"goto skips to its label",
     {{"G.BAT", "@echo off\r\ngoto SKIP\r\necho no\r\n:skip\r\necho yes\r\n"}},
     "G",
     "",
     "yes\r\n"},
    {"a loop over the parameters",
     {{"L.BAT",
       "@echo off\r\n:top\r\nif \"%1\"==\"\" goto end\r\necho %1\r\nshift\r\ngoto "
       "top\r\n:end\r\n"}},
     "L a b c",
     "",
     "a\r\nb\r\nc\r\n"},
    {"if exist and not exist",
     {{"A.TXT", "a"},
      {"I.BAT",
       "@echo off\r\nif exist a.txt echo yes\r\nif not exist b.txt echo no b\r\nif exist *.txt "
       "echo wild\r\nif exist b.txt echo wrong\r\n"}},
     "I",
     "",
     "yes\r\nno b\r\nwild\r\n"},
    {"errorlevel of each program",
     {{"E.BAT",
       "@echo off\r\nretcode 3\r\nif errorlevel 4 echo four\r\nif errorlevel 3 echo three\r\nif "
       "not errorlevel 1 echo none\r\n"}},
     "E",
     "",
     "three\r\n",
     {},
     3},
    {"if exist a directory's nul", {{"S/F", "f"}}, "IF EXIST S\\NUL ECHO dir", "", "dir\r\n"},
    {"if exist no directory's nul", {}, "IF EXIST S\\NUL ECHO dir", "", ""},
    {"strings compared", {}, "IF a==a ECHO same", "", "same\r\n"},
    {"strings that differ", {}, "IF NOT a==b ECHO differ", "", "differ\r\n"},
    {"if with nothing to do", {}, "IF a==a", "", "Syntax error\r\n"},
    {"for over a set", {}, "FOR %V IN (a,b c) DO ECHO %V", "", "a\r\nb\r\nc\r\n"},
    {"for over files",
     {{"X1.TXT", "1"}, {"X2.TXT", "2"}, {"Y.DAT", "3"}},
     "FOR %F IN (*.TXT Y.*) DO TYPE %F",
     "",
     "123"},
    {"for in a batch file",
     {{"F.BAT", "@echo off\r\nfor %%i in (1 2) do echo n%%i\r\n"}},
     "F",
     "",
     "n1\r\nn2\r\n"},
    {"for with echo on shows each command",
     {{"F.BAT", "for %%i in (1 2) do echo %%i\r\n"}},
     "F",
     "",
     "\r\nD:\\>for %i in (1 2) do echo %i\r\n\r\nD:\\>echo 1\r\n1\r\n\r\nD:\\>echo 2\r\n2\r\n"},
    {"for cannot be nested",
     {},
     "FOR %A IN (1) DO FOR %B IN (2) DO ECHO x",
     "",
     "FOR cannot be nested\r\n"},
    {"call returns, a batch named without call does not",
     {{"A.BAT", "@echo off\r\ncall b.bat x\r\necho back\r\nb\r\necho never\r\n"},
      {"B.BAT", "echo in b %1\r\n"}},
     "A",
     "",
     "in b x\r\nback\r\nin b \r\n"},
    {"exit ends the batch file",
     {{"X.BAT", "@echo off\r\necho a\r\nexit\r\necho b\r\n"}},
     "X",
     "",
     "a\r\n"},
    {"pause waits for a key", {}, "PAUSE", "x", "Press any key to continue . . .\r\n"},
    {"directories made, entered and removed",
     {{"D.BAT",
       "@echo off\r\nmd sub\r\ncd sub\r\ncd\r\nmd deeper\r\ncd..\r\nrd "
       "sub\\deeper\r\ncd\\\r\ncd\r\n"}},
     "D",
     "",
     "D:\\SUB\r\nD:\\\r\n",
     {{"D.BAT",
       "@echo off\r\nmd sub\r\ncd sub\r\ncd\r\nmd deeper\r\ncd..\r\nrd "
       "sub\\deeper\r\ncd\\\r\ncd\r\n"},
      {"sub", "<dir>"}}},
    {"cd to a directory that is not there", {}, "CD NOPE", "", "Invalid directory\r\n"},
    {"md with no name", {}, "MD", "", "Required parameter missing\r\n"},
    {"rd of a directory that is not empty",
     {{"S/F.TXT", "f"}},
     "RD S",
     "",
     "Invalid path, not directory,\r\nor directory not empty\r\n"},
    {"del with wildcards",
     {{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.DAT", "c"}},
     "DEL *.TXT",
     "",
     "",
     {{"C.DAT", "c"}}},
    {"del of nothing", {}, "DEL NOPE.TXT", "", "File not found\r\n"},
    {"del of everything asks first",
     {{"A.TXT", "a"}, {"C.DAT", "c"}},
     "DEL *.*",
     "y\r",
     "All files in directory will be deleted!\r\nAre you sure (Y/N)?y\r\n",
     {{}}},
    {"del of everything refused",
     {{"A.TXT", "a"}},
     "ERASE .",
     "n\r",
     "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\n"},
    {"ren with wildcards",
     {{"A.TXT", "a"}, {"B.TXT", "b"}},
     "REN *.TXT *.BAK",
     "",
     "",
     {{"A.BAK", "a"}, {"B.BAK", "b"}}},
    {"ren of a missing file",
     {},
     "REN NOPE.TXT X.TXT",
     "",
     "Duplicate file name or file not found\r\n"},
    {"ren onto a name that is there",
     {{"A.TXT", "a"}, {"B.TXT", "b"}},
     "RENAME A.TXT B.TXT",
     "",
     "Duplicate file name or file not found\r\n"},
    {"copy one file",
     {{"A.TXT", "abc"}},
     "COPY A.TXT B.TXT",
     "",
     "        1 file(s) copied\r\n",
     {{"A.TXT", "abc"}, {"B.TXT", "abc"}}},
    {"copy onto itself",
     {{"A.TXT", "abc"}},
     "COPY A.TXT D:\\",
     "",
     "File cannot be copied onto itself\r\n        0 file(s) copied\r\n"},
    {"copy with wildcards to a directory",
     {{"A.TXT", "a"}, {"B.TXT", "b"}, {"SUB/K", "k"}},
     "COPY *.TXT SUB",
     "",
     "A.TXT\r\nB.TXT\r\n        2 file(s) copied\r\n",
     {{"A.TXT", "a"},
      {"B.TXT", "b"},
      {"SUB", "<dir>"},
      {"SUB/A.TXT", "a"},
      {"SUB/B.TXT", "b"},
      {"SUB/K", "k"}}},
    {"copy joins text files",
     {{"A.TXT", "ab\x1aX"}, {"B.TXT", "cd"}},
     "COPY A.TXT+B.TXT C.TXT",
     "",
     "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n",
     {{"A.TXT", "ab\x1aX"}, {"B.TXT", "cd"}, {"C.TXT", "abcd\x1a"}}},
    {"copy joins binary files",
     {{"A.TXT", "ab\x1aX"}, {"B.TXT", "cd"}},
     "COPY /B A.TXT+B.TXT C.TXT",
     "",
     "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n",
     {{"A.TXT", "ab\x1aX"}, {"B.TXT", "cd"}, {"C.TXT", "ab\x1aXcd"}}},
    {"copy appends to the first file",
     {{"A.TXT", "ab"}, {"B.TXT", "cd"}},
     "COPY A.TXT+B.TXT",
     "",
     "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n",
     {{"A.TXT", "abcd\x1a"}, {"B.TXT", "cd"}}},
    {"copy of a missing file",
     {},
     "COPY NOPE.TXT X",
     "",
     "File not found - NOPE.TXT\r\n        0 file(s) copied\r\n"},
    {"copy with nothing to copy", {}, "COPY", "", "Required parameter missing\r\n"},
    {"type stops at ctrl+z", {{"A.TXT", "one\r\ntwo\x1athree"}}, "TYPE A.TXT", "", "one\r\ntwo"},
    {"type of a missing file", {}, "TYPE NOPE", "", "File not found - NOPE\r\n"},
    {"dir bare", {{"A.TXT", "a"}, {"SUB/K", "k"}}, "DIR /B", "", "A.TXT\r\nBIN\r\nSUB\r\n"},
    {"dir of nothing",
     {},
     "DIR NOPE.TXT",
     "",
     "\r\n Volume in drive D has no label\r\n Directory of D:\\\r\n\r\nFile not found\r\n"},
    {"cls on the console", {}, "CLS", "", ""},
    {"ver", {}, "VER", "", "\r\nMS-DOS Version 5.00\r\n\r\n"},
    {"vol", {}, "VOL", "", "\r\n Volume in drive D has no label\r\n"},
    {"vol of no drive", {}, "VOL Q:", "", "Invalid drive specified\r\n"},
    {"path shown and cleared",
     {{"P.BAT", "@path\r\n@path ;\r\n@path\r\n@path d:\\bin;c:\\\r\n@path\r\n"}},
     "P",
     "",
     "PATH=D:\\BIN\r\nNo Path\r\nPATH=D:\\BIN;C:\\\r\n"},
    {"prompt changes what batch lines show",
     {{"P.BAT", "prompt $n$g\r\necho x\r\n"}},
     "P",
     "",
     "\r\nD:\\>prompt $n$g\r\n\r\nD>echo x\r\nx\r\n"},
    {"date given", {}, "DATE 01-02-03", "", ""},
    {"date that is none",
     {},
     "DATE 13-45-99",
     "\r",
     "Invalid date\r\nEnter new date (mm-dd-yy): \r\n"},
    {"time given", {}, "TIME 23:59:59.99", "", ""},
    {"time that is none", {}, "TIME 25:00", "\r", "Invalid time\r\nEnter new time: \r\n"},
    {"drives changed",
     {{"C.BAT", "@q:\r\n@cd\r\n"}},
     "C",
     "",
     "Invalid drive specified\r\nD:\\\r\n"},
    {"output to a file and added to it",
     {{"R.BAT", "@echo one> OUT.TXT\r\n@echo two >>out.txt\r\n@ver>nul\r\n"}},
     "R",
     "",
     "",
     {{"R.BAT", "@echo one> OUT.TXT\r\n@echo two >>out.txt\r\n@ver>nul\r\n"},
      {"OUT.TXT", "one\r\ntwo \r\n"}}},
    {"input and output of a program",
     {{"IN.TXT", "abc\r\n"}},
     "UPCASE <IN.TXT >OUT.TXT",
     "",
     "",
     {{"IN.TXT", "abc\r\n"}, {"OUT.TXT", "ABC\r\n"}}},
    {"input from a missing file", {}, "UPCASE < NOPE.TXT", "", "File not found\r\n"},
    {"a pipe of three leaves no file",
     {{"A.TXT", "mixed Case\r\n"}},
     "TYPE A.TXT | UPCASE | UPCASE",
     "",
     "MIXED CASE\r\n"},
    {"a pipe into a file",
     {{"A.TXT", "x"}},
     "DIR /B *.TXT | UPCASE > L.TXT",
     "",
     "",
     {{"A.TXT", "x"}, {"L.TXT", "A.TXT\r\n"}}},
    {"a pipe with nothing after it", {}, "ECHO x |", "", "Syntax error\r\n"},
    {"a program's tail and its first FCB",
     {},
     "ARGS one two",
     "",
     "[ one two] fcb=ONE        \r\n"},
    {"a program named with its path", {}, "d:\\bin\\args.com/x", "", "[/x] fcb=           \r\n"},
    {"a command that is none", {}, "NOPE", "", "Bad command or file name\r\n"},
    {"a program's extension decides",
     {{"ARGS.TXT", "x"}},
     "ARGS.TXT",
     "",
     "Bad command or file name\r\n"},
    {"the return code is the exit status", {}, "RETCODE 42", "", "", {}, 42},
    {"a program runs the command processor",
     {},
     "SHELL",
     "",
     "CHILD\r\n",
     {{"2E.TXT", "via 2E\r\n"}}},
    {"no line: a prompt until exit",
     {},
     "",
     "echo hi\rexit\r",
     "\r\nD:\\>echo hi\r\nhi\r\n\r\nD:\\>exit\r\n"},
    {"the command processor found off the path", {}, "COMMAND /C ECHO found", "", "found\r\n"},
    {"the command processor by its name", {}, "C:\\COMMAND /C ECHO nested", "", "nested\r\n"},
};

// Failures name the case by its line.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.line;
}

class CommandCases : public Command, public ::testing::WithParamInterface<Case> {};

TEST_P(CommandCases, OutputAndFiles) {
  const Case& c = GetParam();
  place(c.before);
  dospc::CommandResult result = run(c.line, c.keys);
  EXPECT_TRUE(result.loaded) << result.message;
  EXPECT_EQ(result.ending, dospc::PcEnding::kStopped) << result.message;
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.exitCode, c.exitCode);
  Files expected = c.after.empty() ? c.before : c.after;
  expected.erase("");
  for (const auto& [name, bytes] : c.before) {
    // Directories that the files before lie in.
    std::string directory = fs::path(name).parent_path().string();
    if (!directory.empty() && c.after.empty()) expected[directory] = "<dir>";
  }
  EXPECT_EQ(files(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// DIR's layout, line by line; the free space is the host's, so only its form
// is checked.
TEST_F(Command, DirListsEntriesAsDosDoes) {
  place({{"A.TXT", "hello"}, {"HIDDEN.DAT", "12"}, {"SUB/K.TXT", "kk"}, {"SUB/DEEP/Z", "z"}});
  dos::BestEffort(dos->setAttributes("D:\\HIDDEN.DAT", dos::attr::kHidden));
  std::string free = R"( +\d+ bytes free\r\n)";
  struct DirCase {
    const char* line;
    std::string pattern;
  };
  const std::string head = "\r\n Volume in drive D has no label\r\n";
  const DirCase cases[] = {
      {"DIR", head + R"( Directory of D:\\\r\n\r\n)" +
                  R"(A        TXT         5 01-05-27   4:55a\r\n)" +
                  R"(BIN          <DIR>     \d\d-\d\d-\d\d +\d+:\d\d[ap]\r\n)" +
                  R"(SUB          <DIR>     \d\d-\d\d-\d\d +\d+:\d\d[ap]\r\n)" +
                  R"(        3 file\(s\)          5 bytes\r\n)" + free},
      {"DIR /A:H", head + R"( Directory of D:\\\r\n\r\n)" +
                       R"(HIDDEN   DAT         2 01-05-27   4:55a\r\n)" +
                       R"(        1 file\(s\)          2 bytes\r\n)" + free},
      {"DIR /W SUB", head + R"( Directory of D:\\SUB\r\n\r\n)" +
                         R"(\[\.\]             \[\.\.\]            \[DEEP\]          K\.TXT\r\n)" +
                         R"(        4 file\(s\)          2 bytes\r\n)" + free},
      {"DIR /S /B SUB", R"(D:\\SUB\\DEEP\r\nD:\\SUB\\K\.TXT\r\nD:\\SUB\\DEEP\\Z\r\n)"},
      {"DIR SUB\\*.TXT /S", head + R"( Directory of D:\\SUB\r\n\r\n)" +
                                R"(K        TXT         2 01-05-27   4:55a\r\n)" +
                                R"(        1 file\(s\)          2 bytes\r\n\r\n)" +
                                R"(Total files listed:\r\n)" +
                                R"(        1 file\(s\)          2 bytes\r\n)" + free},
  };
  for (const DirCase& c : cases) {
    dospc::CommandResult r = run(c.line);
    EXPECT_TRUE(std::regex_match(r.output, std::regex(c.pattern))) << c.line << "\n" << r.output;
  }
}

TEST_F(Command, DirPausesEachScreenful) {
  for (int i = 0; i < 50; ++i) place({{"F" + std::to_string(10 + i) + ".TXT", "x"}});
  dospc::CommandResult r = run("DIR /P", "ab");
  EXPECT_EQ(r.ending, dospc::PcEnding::kStopped) << r.message;
  // Two pauses: after 23 lines and after 46.
  std::size_t first = r.output.find("Press any key to continue . . .\r\n");
  ASSERT_NE(first, std::string::npos) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.begin() + static_cast<long>(first), '\n'), 23);
  EXPECT_NE(r.output.find("Press any key", first + 1), std::string::npos);
  EXPECT_NE(r.output.find("F59      TXT"), std::string::npos);
}

// --- Bad inputs -------------------------------------------------------------------

TEST_F(Command, MissingLabelEndsTheBatchFileOnly) {
  place({{"A.BAT", "@echo off\r\ncall b\r\necho after b\r\n"},
         {"B.BAT", "goto nowhere\r\necho never\r\n"}});
  dospc::CommandResult r = run("A");
  // ECHO OFF holds in the batch file it calls too.
  EXPECT_EQ(r.output, "Label not found\r\nafter b\r\n");
}

// An endless loop with a pipe in it: Ctrl+C asks, Y ends it, and neither
// that nor Ctrl+\ leaves a pipe's file behind.
TEST_F(Command, EndlessGotoLoopEndsByCtrlCOrCtrlBackslashWithNoTemporaryFile) {
  const Files before = {{"A.TXT", "a\r\n"},
                        {"L.BAT", "@echo off\r\n:a\r\ntype a.txt | upcase\r\ngoto a\r\n"}};
  place(before);
  for (int after : {1, 7, 40, 301}) {
    dospc::CommandResult r = run("L", "\x03n\xff\x03y", after);
    EXPECT_EQ(r.ending, dospc::PcEnding::kStopped) << r.message;
    std::string ask = "Terminate batch job (Y/N)? ";
    std::size_t first = r.output.find(ask + "n\r\n");
    EXPECT_NE(first, std::string::npos) << r.output;
    EXPECT_NE(r.output.find(ask + "y\r\n", first), std::string::npos) << r.output;
    EXPECT_GE(r.output.find("A\r\n"), 0u);
    EXPECT_EQ(files(), before) << "Ctrl+C after " << after;
  }
  for (int after : {1, 5, 40, 301}) {
    dospc::CommandResult r = run("L", "\x1c", after);
    EXPECT_EQ(r.ending, dospc::PcEnding::kStopped) << r.message;
    EXPECT_EQ(r.output.find("Terminate"), std::string::npos);
    EXPECT_EQ(files(), before) << "Ctrl+\\ after " << after;
  }
}

TEST_F(Command, CtrlCInAProgramAsksToEndTheBatchFile) {
  place({{"K.BAT", "@echo off\r\nkeywait\r\necho after\r\nkeywait\r\necho never\r\n"}});
  dospc::CommandResult r = run("K", "\x03n\xff\x03y", 3);
  EXPECT_EQ(
      r.output,
      "^C\r\nTerminate batch job (Y/N)? n\r\nafter\r\n^C\r\nTerminate batch job (Y/N)? y\r\n");
}

TEST_F(Command, ALineLongerThanDosTakesIsCut) {
  std::string x(200, 'x');
  place({{"LONG.BAT", "@echo " + x + "\r\n@echo next\r\n"}});
  dospc::CommandResult r = run("LONG");
  // 127 bytes of the line: "@echo " and 121 x.
  EXPECT_EQ(r.output, std::string(121, 'x') + "\r\nnext\r\n");
}

TEST_F(Command, CallNestedUntilMemoryRunsOutEndsWithDosMessage) {
  place({{"R.BAT", "@call r.bat\r\n"}});
  dospc::CommandResult r = run("R");
  EXPECT_EQ(r.ending, dospc::PcEnding::kStopped) << r.message;
  EXPECT_EQ(r.output, "Insufficient memory\r\n");
  // The memory came back: a program runs after it.
  r = run("R");
  EXPECT_EQ(r.output, "Insufficient memory\r\n");
}

TEST_F(Command, BinaryFileNamedBatRunsLineByLineAndEnds) {
  std::string bytes;
  for (int i = 0; i < 2048; ++i) bytes += static_cast<char>((i * 37 + i / 7) & 0xFF);
  place({{"JUNK.BAT", bytes}});
  dospc::CommandResult r = run("JUNK");
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.ending, dospc::PcEnding::kStopped) << r.message;
  EXPECT_NE(r.output.find("Bad command or file name"), std::string::npos);
}

TEST_F(Command, RedirectionToAReadOnlyFileIsRefused) {
  place({{"RO.TXT", "keep"}});
  ASSERT_TRUE(dos::Ok(dos->setAttributes("D:\\RO.TXT", dos::attr::kReadOnly)));
  for (const char* line : {"ECHO x > RO.TXT", "ECHO x >> RO.TXT", "UPCASE < RO.TXT > RO.TXT"}) {
    dospc::CommandResult r = run(line);
    EXPECT_EQ(r.output, "Access denied\r\n") << line;
    EXPECT_EQ(read("RO.TXT"), "keep") << line;
  }
}

// Ctrl+\ while DOS reads a line (DATE's question, DEL's) ends the PC at once.
TEST_F(Command, CtrlBackslashEndsALineBeingTyped) {
  for (const char* line : {"DATE", "TIME", "DEL *.*"}) {
    dospc::CommandResult r = run(line, "12\x1c");
    EXPECT_EQ(r.ending, dospc::PcEnding::kStopped) << line << ": " << r.message;
  }
}

TEST_F(Command, ReadOnlyFilesAreNotDeleted) {
  place({{"RO.TXT", "keep"}, {"RW.TXT", "go"}});
  ASSERT_TRUE(dos::Ok(dos->setAttributes("D:\\RO.TXT", dos::attr::kReadOnly)));
  dospc::CommandResult r = run("DEL *.TXT");
  EXPECT_EQ(r.output, "Access denied\r\n");
  EXPECT_TRUE(exists("RO.TXT"));
  EXPECT_FALSE(exists("RW.TXT"));
}

}  // namespace
