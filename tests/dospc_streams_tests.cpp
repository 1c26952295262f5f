// zelmdos with standard streams that are files and pipes: DOS's handles 0,
// 1 and 2 are those files, the bytes pass unchanged, the end of input is
// DOS's, the return code is the exit status; with no terminal at all the
// keys come from standard input. In tmux: the screen drawn on the terminal
// while the output goes to a file, and the rows scrolled off the top in the
// terminal's scrollback.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.hpp"
#include "support/tmux.hpp"

namespace fs = std::filesystem;

namespace {

std::string Zelmdos() {
  const char* bin = std::getenv("ZELMDOS_BIN");
  return fs::absolute(bin != nullptr ? bin : "build/zelmdos").string();
}

std::string Program(const std::string& name) {
  return std::string(ZELM_DOS_CORPUS) + "/" + name;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Ran {
  int status = -1;
  std::string out, err;
};

class ZelmdosStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::MakeTempDirectory("zelmdos-streams-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the sh command line in the test's directory with `input` as its
  // standard input and files as its output and error, in a session of its
  // own: there is no terminal at all. $Z is zelmdos, $C the corpus.
  Ran run(const std::string& line, const std::string& input) {
    std::ofstream(fs::path(dir) / "in", std::ios::binary) << input;
    std::string command = "cd '" + dir + "' && " + testsupport::OwnSearchPath() + " Z='" +
                          Zelmdos() + "' C='" + ZELM_DOS_CORPUS +
                          "' /usr/bin/timeout 60 /usr/bin/setsid -w sh -c '" + line +
                          "' < in > out 2> err";
    int raw = std::system(command.c_str());
    Ran ran;
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ran.out = ReadAll(fs::path(dir) / "out");
    ran.err = ReadAll(fs::path(dir) / "err");
    return ran;
  }
  std::string dir;
};

// Every byte value, CR LF pairs, a Ctrl+Z and a lone LF among them.
std::string AllBytes() {
  std::string bytes = "one\r\ntwo\nthree\x1A four\r\n";
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

TEST_F(ZelmdosStreams, HandlesMoveTheBytesOfFilesAndPipesUnchanged) {
  const std::string bytes = AllBytes();  // 278 bytes: reads of 100, 100 and 78
  struct Case {
    const char* what;
    const char* line;
  } cases[] = {
      {"file in, file out", "$Z $C/STREAMS.COM; echo $? > status"},
      {"pipe in, pipe out", "cat | { $Z $C/STREAMS.COM; echo $? > status; } | cat"},
      {"handles 1 and 2 on one file", "$Z $C/STREAMS.COM 2>&1; echo $? > status"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ran ran = run(c.line, bytes);
    // Three reads gave bytes; the fourth gave none.
    EXPECT_EQ(ReadAll(fs::path(dir) / "status"), "3\n");
    if (std::string(c.line).find("2>&1") != std::string::npos) {
      EXPECT_EQ(ran.out, bytes + "done\r\n");
      EXPECT_EQ(ran.err, "");
    } else {
      EXPECT_EQ(ran.out, bytes);
      EXPECT_EQ(ran.err, "done\r\n");
    }
  }
  // An empty input: the first read gives 0 bytes.
  Ran empty = run("$Z $C/STREAMS.COM", "");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

TEST_F(ZelmdosStreams, TheCharacterFunctionsReadAndWriteTheStreams) {
  struct Case {
    std::string input, output;
    int status;  // the characters read after the line
  } cases[] = {
      // 0Ah ends its line at CR (the LF after it with it), 08h reads on
      // until the end, which it sees as Ctrl+Z; 02h and 09h write to
      // handle 1, and 0Ah's echo goes there too.
      {"first\r\nab\ncd", "first\r[first]\r\nab\ncd", 5},
      {"one\nxy\r\n", "one\r[one]\r\nxy\r\n", 4},
      // A line longer than the buffer keeps what fits (19 characters).
      {"abcdefghijklmnopqrstuvwxyz\nQ", "abcdefghijklmnopqrs\r[abcdefghijklmnopqrs]\r\nQ", 1},
      // No line at all: 0Ah gets the Ctrl+Z of the end.
      {"", "\x1A\r[\x1A]\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Ran ran = run("cat | $Z $C/STDIO.COM", c.input);
    EXPECT_EQ(ran.out, c.output);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.err, "");
  }
}

TEST_F(ZelmdosStreams, ProgramsWithoutATerminalEndAsOnOne) {
  Ran hello = run("$Z $C/HELLO.COM > hello.txt; echo status=$?", "");
  EXPECT_EQ(ReadAll(fs::path(dir) / "hello.txt"), "hello, PC\r\n");
  EXPECT_EQ(hello.out, "status=7\n");
  // A program that only writes to the screen: nothing is drawn, and the run
  // ends as it would have on a terminal.
  Ran screen = run("$Z $C/VIDEO.COM", "");
  EXPECT_EQ(screen.status, 6);
  EXPECT_EQ(screen.out, "");
  EXPECT_EQ(screen.err, "");
}

TEST_F(ZelmdosStreams, WithNoTerminalTheKeysAreStandardInput) {
  Ran two = run("$Z $C/WAITKEY.COM", "xy");
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.out, "xy");
  EXPECT_EQ(two.err, "");
  // A line end is Enter, CR LF one Enter.
  Ran enter = run("$Z $C/WAITKEY.COM", "\r\nz");
  EXPECT_EQ(enter.out, "\rz");
  // Waiting for a key after the last: one line, and the run ends.
  Ran one = run("$Z $C/WAITKEY.COM", "x");
  EXPECT_EQ(one.out, "x");
  // The line names the program as it was given.
  const std::string waits = ": the program waits for a key after the end of its input\n";
  EXPECT_EQ(one.err, "zelmdos: " + Program("WAITKEY.COM") + waits);
  EXPECT_EQ(one.status, 2);
  Ran none = run("$Z $C/KEYS.COM", "");
  EXPECT_EQ(none.err, "zelmdos: " + Program("KEYS.COM") + waits);
  EXPECT_EQ(none.status, 2);
}

// A program that writes and then works on: its output is in the file while
// it runs, not only when it ends.
TEST_F(ZelmdosStreams, OutputReachesTheFileWhileTheProgramRuns) {
  Ran ran =
      run("$Z $C/SPIN.COM > live & pid=$!; "
          "for i in $(seq 200); do [ -s live ] && break; sleep 0.05; done; "
          "cat live; kill $pid",
          "");
  EXPECT_EQ(ran.out, "working\r\n");
}

class ZelmdosStreamsOnATerminal : public ZelmdosStreams {};

// The terminal is taken only for a program that uses the screen or the
// keys: a filter leaves it as it was, a screen program draws on it while
// its handle 1 writes into a file.
TEST_F(ZelmdosStreamsOnATerminal, TheScreenIsDrawnWhileTheOutputGoesToAFile) {
  std::ofstream(fs::path(dir) / "in") << "typed\r\n";
  TmuxSession t("printf 'before\\n'; " + Zelmdos() + " " + Program("STREAMS.COM") +
                    " < in > copy.txt 2> error.txt; echo filter=$?; " + Zelmdos() + " " +
                    Program("SCREEN.COM") + " > screen.txt; echo screen=$?",
                dir);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("written directly")) << t.screen();
  t.sendLiteral("A");
  ASSERT_TRUE(t.waitFor("screen=65")) << t.screen();
  std::string screen = t.screen();
  EXPECT_NE(screen.find("before\nfilter=1"), std::string::npos) << screen;
  EXPECT_EQ(ReadAll(fs::path(dir) / "copy.txt"), "typed\r\n");
  EXPECT_EQ(ReadAll(fs::path(dir) / "error.txt"), "done\r\n");
  EXPECT_LT(screen.find("ZELMDOS TEST"), screen.find("screen=65")) << screen;
  // 09h's "bye" went to handle 1, the file, not to the screen.
  EXPECT_EQ(screen.find("bye"), std::string::npos) << screen;
  EXPECT_NE(ReadAll(fs::path(dir) / "screen.txt").find("bye"), std::string::npos);
}

TEST_F(ZelmdosStreamsOnATerminal, RowsScrolledOffTheTopStayInTheScrollback) {
  TmuxSession t(Zelmdos() + " " + Program("SCROLL.COM") + "; echo status=$?; printf 'abc\\n' | " +
                    Zelmdos() + " " + Program("STREAMS.COM") + "; echo piped=$?",
                dir);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("piped=1")) << t.screen();
  std::string history = t.history();
  std::string expected;
  for (int i = 1; i <= 66; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %02d\n", i);
    expected += line;
  }
  expected += "status=0\n";
  EXPECT_NE(history.find(expected), std::string::npos) << history;
  // A pipe into a program that writes to the console: its output on the
  // screen, kept as text when it ends (the host's LF moves down only, as
  // on DOS).
  EXPECT_NE(history.find("status=0\nabc\n   done\npiped=1"), std::string::npos) << history;
}

}  // namespace
