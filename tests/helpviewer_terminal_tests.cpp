// The help viewer as a user meets it: the program in tmux windows of several
// sizes, every character in its cells, as man's pager, and its output to a
// pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tmux.hpp"

namespace {

std::string ViewerBinary() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "zavivoz").string();
}

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

class HelpViewerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zavivoz-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(root + "/" + name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The viewer on a file, in a UTF-8 locale.
  std::string command(const std::string& args) {
    return "env LANG=C.UTF-8 " + ViewerBinary() + " " + args;
  }
  std::string root;
};

TEST_F(HelpViewerTerminal, AUtf8FileIsDrawnCellByCellAndItsEuroIsFound) {
  // 41 wide characters: 40 fill the 80 cells of a row, the last goes on.
  std::string cjk;
  for (int i = 0; i < 41; ++i) cjk += "\xE6\x97\xA5";
  write("utf8.txt",
        "\xE2\x82\xAC 5 | \xE6\x97\xA5\xE6\x9C\xAC | \xF0\x9F\x98\x80 | cafe\xCC\x81 | end\n" +
            cjk + "\nafter\nprice 9 \xE2\x82\xAC\nlast\n");
  write("cp437.txt", "\xC9\xCD\xCD\xBB caf\x82 \xB0\xB1\xB2 \x9C\x9D\n");
  TmuxSession tmux(command("utf8.txt"), root);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitFor("Line 1-")) << tmux.screen();
  std::vector<std::string> rows = Rows(tmux.screen());
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[1], "€ 5 | 日本 | 😀 | cafe\xCC\x81 | end");
  EXPECT_EQ(rows[2], cjk.substr(0, 40 * 3));
  EXPECT_EQ(rows[3], "日");
  EXPECT_EQ(rows[4], "after");
  EXPECT_EQ(rows[7], "~");
  // Typed as UTF-8, the euro is searched for: the next one goes to the top.
  tmux.sendKeys("g");
  tmux.sendKeys("/");
  tmux.sendLiteral("\xE2\x82\xAC");
  tmux.sendKeys("Enter");
  EXPECT_TRUE(tmux.waitFor("price 9 €\nlast\n~")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Not found"), std::string::npos);
  tmux.sendKeys("q");
  EXPECT_EQ(tmux.waitExit(), 0);

  // A code-page-437 file is drawn as it always was.
  TmuxSession old(command("cp437.txt"), root);
  ASSERT_TRUE(old.started());
  ASSERT_TRUE(old.waitFor("Line 1-")) << old.screen();
  EXPECT_EQ(Rows(old.screen())[1], "╔══╗ café ░▒▓ £¥");
  old.sendKeys("q");
  EXPECT_EQ(old.waitExit(), 0);
}

TEST_F(HelpViewerTerminal, TheWindowFillsTerminalsOfAnySizeAndFollowsResizes) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
  write("long.txt", std::string(60, 'w') + " 68-TAIL\n" + text);
  struct Size {
    int cols, rows;
    const char* status;
  };
  for (Size s : {Size{100, 30, " Line 1-28 of "}, Size{70, 20, " Line 1-18 of "}}) {
    SCOPED_TRACE(s.cols);
    TmuxSession tmux(command("long.txt"), root, s.cols, s.rows);
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitFor(s.status)) << tmux.screen();
    std::vector<std::string> rows = Rows(tmux.screen());
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(s.rows));
    // The title row runs to the last column (a blank); the text starts on row 2.
    EXPECT_EQ(rows[0].rfind("Help Viewer"), static_cast<std::size_t>(s.cols - 12)) << rows[0];
    EXPECT_EQ(rows[1], std::string(60, 'w') + " 68-TAIL");
    EXPECT_EQ(rows[2], "line 1");
    EXPECT_EQ(tmux.screen().find("Need 80 x 25"), std::string::npos);
    // Narrower than the line: it wraps; wider again: it is whole.
    tmux.resize(60, s.rows);
    EXPECT_TRUE(tmux.waitFor("\n" + std::string(60, 'w') + "\n 68-TAIL\nline 1\n"))
        << tmux.screen();
    tmux.resize(s.cols, s.rows);
    EXPECT_TRUE(tmux.waitFor("w 68-TAIL\nline 1\n")) << tmux.screen();
    tmux.sendKeys("q");
    EXPECT_EQ(tmux.waitExit(), 0);
  }
}

TEST_F(HelpViewerTerminal, AsMansPagerBoldIsBoldAndThePageFitsTheWindow) {
  if (access("/usr/bin/man", X_OK) != 0) GTEST_SKIP() << "no man here";
  write("pager.1",
        ".TH PAGER 1 2027 \"Fixture 1.0\" \"User Commands\"\n"
        ".SH NAME\npager \\- a page for the pager\n.SH DESCRIPTION\n"
        "Some \\fIunderlined\\fP text.\n");
  TmuxSession tmux("env LANG=C.UTF-8 MANPAGER=" + ViewerBinary() + " /usr/bin/man -l pager.1",
                   root);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.waitFor("NAME")) << tmux.screen();
  std::vector<std::string> rows = Rows(tmux.screen());
  // man's header line, as wide as the window, whole on one row.
  EXPECT_EQ(rows[1].rfind("PAGER(1)", 0), 0u) << rows[1];
  EXPECT_NE(rows[1].find("PAGER(1)", 10), std::string::npos) << rows[1];
  EXPECT_NE(rows[0].find("pager.1"), std::string::npos) << rows[0];  // the page's name
  EXPECT_EQ(tmux.screen().find("N NA"), std::string::npos);
  // The overstruck heading is drawn in bold, the italic word underlined.
  std::string colours = tmux.screenWithColours();
  EXPECT_NE(colours.find("\x1B[1mNAME"), std::string::npos) << colours;
  EXPECT_NE(colours.find("\x1B[4munderlined"), std::string::npos) << colours;
  tmux.sendKeys("q");
  EXPECT_EQ(tmux.waitExit(), 0);
}

TEST_F(HelpViewerTerminal, OutputToAPipeIsTheTextAsItIsAndAnUnknownOptionIsNamed) {
  std::string text = "caf\xC3\xA9 \xE2\x82\xAC\nN\bNAME\n\x01 raw\n";
  write("in.txt", text);
  struct Case {
    std::string command;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {command("in.txt") + " </dev/null | cat > out", 0, text},
      {"cat in.txt | " + command("") + " > out", 0, text},
      {command("-N -- in.txt") + " </dev/null > out", 0, text},
      {command("--bogus in.txt") + " </dev/null 2> out", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    int status = std::system(("cd '" + root + "' && " + c.command).c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    if (c.status == 0) {
      EXPECT_EQ(read("out"), c.out);
    } else {
      EXPECT_EQ(read("out").rfind("zavivoz: there is no --bogus option\n", 0), 0u) << read("out");
    }
  }
}

}  // namespace
