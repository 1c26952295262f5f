// zelmdos's command line: where the program and its tail come from, and the
// lines that cannot be run.
#include <gtest/gtest.h>

#include "dospc/options.hpp"

namespace dospc {
namespace {

TEST(ZelmdosOptions, ProgramTailAndReport) {
  struct Case {
    std::vector<std::string> args;
    std::string program, tail, report;
    bool keepScreen = false;
  };
  const Case cases[] = {
      {{"EDIT.COM"}, "EDIT.COM", "", ""},
      {{"C:\\BIN\\X.EXE", "a", "b  c"}, "C:\\BIN\\X.EXE", " a b  c", ""},
      // After the program everything is tail, options too.
      {{"x.com", "--tail=y", "-h"}, "x.com", " --tail=y -h", ""},
      // The exact bytes, UTF-8 turned into code page 437; no leading blank added.
      {{"--tail=a>\"b\" \xC3\xA9\xE2\x95\x94\xE2\x82\xAC", "x.com"},
       "x.com",
       "a>\"b\" \x82\xC9?",
       ""},
      {{"--report=/tmp/r", "--", "-odd.com"}, "-odd.com", "", "/tmp/r"},
      {{"p.com", std::string(125, 'w')}, "p.com", " " + std::string(125, 'w'), ""},
      // As GNU programs read options: a value in the next word, abbreviations.
      {{"--tail", "x", "p.com"}, "p.com", "x", ""},
      {{"--report", "r", "--ta=y", "p.com"}, "p.com", "y", "r"},
      {{"--tail=", "p.com"}, "p.com", "", ""},
      {{"--keep-screen", "--report=r", "p.com", "x"}, "p.com", " x", "r", true},
      {{"p.com", "--keep-screen"}, "p.com", " --keep-screen", "", false},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, o, error)) << c.args[0] << ": " << error;
    EXPECT_EQ(o.program, c.program);
    EXPECT_EQ(o.tail, c.tail) << c.args[0];
    EXPECT_EQ(o.reportFile, c.report);
    EXPECT_EQ(o.keepScreen, c.keepScreen) << c.args[0];
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version", "x"}, {"--ver"}, {"--v"}}) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(args, o, error)) << args[0] << ": " << error;
    EXPECT_TRUE(o.version) << args[0];
  }
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--he"}, o, error));
  EXPECT_TRUE(o.help);
}

// "/C" in the program's place: the rest is one line for the command
// processor, its words joined by blanks, as long as DOS takes a line.
TEST(ZelmdosOptions, CommandLine) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"/C", "ECHO", "a  b", "|", "MORE"}, o, error)) << error;
  EXPECT_TRUE(o.commandLine);
  EXPECT_EQ(o.line, "ECHO a  b | MORE");
  ASSERT_TRUE(ParseOptions({"/c", "DIR", std::string(123, 'w')}, o, error)) << error;
  EXPECT_EQ(o.line.size(), 127u);
  EXPECT_FALSE(ParseOptions({"/C", "DIR", std::string(124, 'w')}, o, error));
  EXPECT_EQ(error, "the command line is longer than 127 bytes");
  EXPECT_FALSE(ParseOptions({"--tail=x", "/C", "VER"}, o, error));
  EXPECT_EQ(error, "--tail and /C cannot go together");
}

TEST(ZelmdosOptions, LinesThatCannotRunSayWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{}, "no program given (see zelmdos --help)"},
      {{"--tail=x"}, "no program given (see zelmdos --help)"},
      {{"--fast", "x.com"}, "unknown option --fast (see zelmdos --help)"},
      {{"--report=", "x.com"}, "--report needs a file name"},
      {{"--tail=a", "x.com", "b"}, "--tail and words after the program cannot go together"},
      {{"p.com", std::string(126, 'w')}, "the command tail is longer than 126 bytes"},
      {{"-V", "x.com"}, "unknown option -V (see zelmdos --help)"},
      {{"--tail"}, "option --tail needs a value (see zelmdos --help)"},
      {{"--help=x"}, "option --help takes no value (see zelmdos --help)"},
      // Overlong forms of "A" and "/", a surrogate, a byte that is no UTF-8:
      // refused, never read as the character they would smuggle in.
      {{"p.com", "\xC1\x81"}, "the command tail is not UTF-8"},
      {{"--tail=\xE0\x80\xAF", "p.com"}, "the command tail is not UTF-8"},
      {{"p.com", "\xED\xA0\x80"}, "the command tail is not UTF-8"},
      {{"p.com", "caf\xE9"}, "the command tail is not UTF-8"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, o, error));
    EXPECT_EQ(error, c.error);
  }
}

// -e sets a variable of the program's environment: repeatable, in order,
// the name in upper case, the text in code page 437; a name is needed.
TEST(ZelmdosOptions, EnvironmentVariablesSet) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions({"-e", "lower=x", "-eA=1=2", "--env=PROMPT=", "--en",
                            "caf\xC3\xA9=\xC3\xA9", "-e", "B=\xE2\x82\xAC", "p.com", "-e", "X=y"},
                           o, error))
      << error;
  EXPECT_EQ(o.variables,
            (std::vector<std::string>{"LOWER=x", "A=1=2", "PROMPT=", "CAF\x82=\x82", "B=?"}));
  EXPECT_EQ(o.tail, " -e X=y");  // after the program: its tail

  for (const char* bad : {"X", "=1", ""}) {
    EXPECT_FALSE(ParseOptions({"-e", bad, "p.com"}, o, error)) << bad;
    EXPECT_EQ(error, "-e needs NAME=VALUE");
  }
  EXPECT_FALSE(ParseOptions({"-e", "V=caf\xE9", "p.com"}, o, error));
  EXPECT_EQ(error, "the variable V is not UTF-8");
}

}  // namespace
}  // namespace dospc
