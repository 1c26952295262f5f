// The help viewer's text preparation, its search and its window's keys.
#include <gtest/gtest.h>

#include "helpviewer/viewer.hpp"
#include "platform/scripted_console.hpp"

namespace {

TEST(HelpViewerText, LinesAreCodePage437TabsExpandedLongLinesWrapped) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"line ends", "a\nb\r\nc", 10, {"a", "b", "c"}},
      {"empty lines stay", "a\n\nb\n", 10, {"a", "", "b"}},
      {"tabs", "a\tb", 20, {"a       b"}},
      {"wrap", "abcdefgh", 3, {"abc", "def", "gh"}},
      {"UTF-8 to code page 437", "caf\xC3\xA9 \xE2\x96\x91", 20, {"caf\x82 \xB0"}},
      {"no such glyph", "\xE2\x82\xAC", 20, {"?"}},
      {"a byte that is not UTF-8 is a code-page-437 byte", "\x82t\xC3", 20, {"\x82t\xC3"}},
      {"controls are blanks",
       "a\x01"
       "b",
       20,
       {"a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextLines(c.text, c.width), c.lines);
  }
}

TEST(HelpViewerText, FindIgnoresLetterCaseAndWrapsAround) {
  std::vector<std::string> lines = {"Alpha", "beta", "GAMMA beta"};
  int line = -1, column = -1;
  ASSERT_TRUE(FindText(lines, "BETA", 0, line, column));
  EXPECT_EQ(line, 1);
  ASSERT_TRUE(FindText(lines, "beta", 2, line, column));
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 6);
  ASSERT_TRUE(FindText(lines, "alp", 1, line, column));
  EXPECT_EQ(line, 0);
  EXPECT_FALSE(FindText(lines, "delta", 0, line, column));
  EXPECT_FALSE(FindText({}, "a", 0, line, column));
}

TEST(HelpViewerText, TheShellsHelpNamesEveryScreenFunctionFileSettingAndOption) {
  std::string help(ShellHelpText());
  for (const char* needle :
       {"Item and link lists", "Main menu", "Entry screens", "Boxes", "Run    [Menu Item]",
        "Window [For DOS Command]", "Change [Configuration]", "ZELMMENU.CFG", "ZELMLINK.DBF",
        "~/.local/share/zelmmenu", "ZELM_DRIVE_", "ZELM_HEAP_KB", "/P=dir", "/2"}) {
    EXPECT_NE(help.find(needle), std::string::npos) << needle;
  }
  for (const std::string& line : TextLines(help)) EXPECT_LE(line.size(), 74u);
}

class HelpViewerWindow : public ::testing::Test {
 protected:
  HelpViewerWindow() : crt(console) {
    for (int i = 1; i <= 50; ++i) lines.push_back("line " + std::to_string(i));
  }
  // The text shown in the window's first text row.
  std::string firstRow() const { return console.text(kViewTop + 1, kViewLeft + 1, 8); }
  ScriptedConsole console;
  Crt crt;
  std::vector<std::string> lines;
};

TEST_F(HelpViewerWindow, KeysScrollAndEscLeaves) {
  struct Step {
    BiosKey key;
    const char* top;
  };
  const Step steps[] = {
      {keys::kDown, "line 2  "}, {keys::kPgDn, "line 21 "}, {keys::kEnd, "line 32 "},
      {keys::kDown, "line 32 "}, {keys::kUp, "line 31 "},   {keys::kPgUp, "line 12 "},
      {keys::kHome, "line 1  "}, {keys::kUp, "line 1  "},
  };
  std::vector<std::string> seen;
  for (const Step& s : steps) {
    console.pushKey(s.key);
    console.pushAction([&] { seen.push_back(firstRow()); });
  }
  console.pushKey(keys::kEsc);
  ViewText(crt, " HEADER ", " TITLE ", lines, ViewerColours{});
  EXPECT_TRUE(console.exhausted());
  // Each key's effect is on the screen when the next key is read.
  ASSERT_EQ(seen.size(), std::size(steps));
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], steps[i].top) << i;
  EXPECT_EQ(console.text(kViewTop, 37, 8), " HEADER ");
  EXPECT_EQ(console.cell(kViewTop, kViewLeft).ch, 0xDA);
  EXPECT_EQ(console.cell(2, 1).ch, 0xB0);  // the desktop
  EXPECT_NE(console.rowText(25).find("Line 1-19 of 50"), std::string::npos);
}

TEST_F(HelpViewerWindow, SearchBringsTheLineUpAndMarksItAndAgainFindsTheNext) {
  lines[29] = "the Needle here";
  lines[39] = "another needle";
  std::string afterFind, afterAgain, notFound;
  std::uint8_t mark = 0;
  console.pushText("/needle\r");
  console.pushAction([&] {
    afterFind = firstRow();
    mark = console.cell(kViewTop + 1, kViewLeft + 1 + 4).attr;
  });
  console.pushKey(keys::kF3);
  console.pushAction([&] { afterAgain = console.rowText(kViewTop + 1 + 8); });
  console.pushText("/zzz\r");
  console.pushAction([&] { notFound = console.rowText(25); });
  console.pushKey(keys::kEsc);  // dismisses the notice
  console.pushKey(keys::kEsc);
  ViewText(crt, " H ", " T ", lines, ViewerColours{});
  EXPECT_EQ(afterFind, "the Need");
  EXPECT_EQ(mark, ViewerColours{}.found);
  // The second hit is on line 40; the window cannot go past the last page (32-50).
  EXPECT_NE(afterAgain.find("another needle"), std::string::npos) << afterAgain;
  EXPECT_NE(notFound.find("Not found: zzz"), std::string::npos) << notFound;
  EXPECT_TRUE(console.exhausted());
}

}  // namespace
