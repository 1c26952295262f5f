// The help viewer: its rows and encodings, its search, and its window's keys.
#include <gtest/gtest.h>

#include "helpviewer/text_document.hpp"
#include "helpviewer/viewer.hpp"
#include "platform/scripted_console.hpp"

namespace {

const ProgressCheck kNoStop = [](const ReadProgress&) { return true; };

struct Shown {
  std::vector<std::string> rows;
  TextEncoding encoding;
};

// Every row of `text` in a window `width` columns wide.
Shown AllRows(const std::string& text, int width) {
  MemoryByteSource bytes(text);
  TextDocument document(bytes, width);
  document.start(kNoStop);
  document.reach(INT64_MAX, kNoStop);
  Shown shown{{}, document.encoding()};
  for (const TextRow& row : document.rows(0, static_cast<int>(document.rowsKnown()))) {
    shown.rows.push_back(row.cells);
  }
  shown.encoding = document.encoding();
  return shown;
}

std::string Lines(int count, const std::function<std::string(int)>& line) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += line(i) + "\n";
  return text;
}

TEST(HelpViewerText, RowsAreCodePage437TabsExpandedLongLinesWrapped) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"line ends", "a\nb\r\nc", 10, {"a", "b", "c"}},
      {"empty lines stay", "a\n\nb\n", 10, {"a", "", "b"}},
      {"empty text", "", 10, {}},
      {"tabs", "a\tb", 20, {"a       b"}},
      {"wrap", "abcdefgh", 3, {"abc", "def", "gh"}},
      {"a full row then its line end", "abc\nd", 3, {"abc", "d"}},
      {"controls are blanks", "a\x01\x1B[1mb", 20, {"a  [1mb"}},
      {"a lone CR is a blank", "a\rb", 20, {"a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AllRows(c.text, c.width).rows, c.rows);
  }
}

TEST(HelpViewerText, TheWholeFileDecidesUtf8OrCodePage437) {
  struct Case {
    const char* name;
    std::string text;
    TextEncoding encoding;
    std::vector<std::string> rows;
  };
  // Every right-hand corner of this frame is also a valid UTF-8 pair.
  const std::string frame =
      "\xC9\xCD\xCD\xBB\n\xBA\x42\x42\xBA\n\xC8\xCD\xCD\xBC\n"
      "\xDA\xC4\xC4\xBF\n\xC3\xC4\xC4\xB4\n\xC0\xC4\xC4\xD9\n";
  const Case cases[] = {
      {"a code-page-437 frame, byte by byte",
       frame,
       TextEncoding::kCp437,
       {"\xC9\xCD\xCD\xBB", "\xBA\x42\x42\xBA", "\xC8\xCD\xCD\xBC", "\xDA\xC4\xC4\xBF",
        "\xC3\xC4\xC4\xB4", "\xC0\xC4\xC4\xD9"}},
      {"UTF-8 to code page 437",
       "caf\xC3\xA9 \xE2\x96\x91\xE2\x95\x97 \xE2\x82\xAC",
       TextEncoding::kUtf8,
       {"caf\x82 \xB0\xBB ?"}},
      {"a UTF-8 byte-order mark is not shown", "\xEF\xBB\xBFhi", TextEncoding::kUtf8, {"hi"}},
      {"mixed: all of it as code page 437",
       "caf\xC3\xA9 caf\x82",
       TextEncoding::kCp437,
       {"caf\xC3\xA9 caf\x82"}},
      {"a sequence cut off at the end is not UTF-8",
       "ok\xE2\x96",
       TextEncoding::kCp437,
       {"ok\xE2\x96"}},
      {"no overlong forms", "\xC0\xAF", TextEncoding::kCp437, {"\xC0\xAF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown = AllRows(c.text, 20);
    EXPECT_EQ(shown.encoding, c.encoding);
    EXPECT_EQ(shown.rows, c.rows);
  }
}

TEST(HelpViewerText, ACodePage437ByteFarIntoTheFileMakesAllOfItCodePage437) {
  // The first chunk is UTF-8; the last line is not.
  std::string text = "caf\xC3\xA9\n" + Lines(40000, [](int) { return "plain"; }) + "\xBB\n";
  Shown shown = AllRows(text, 20);
  EXPECT_EQ(shown.encoding, TextEncoding::kCp437);
  ASSERT_EQ(shown.rows.size(), 40002u);
  EXPECT_EQ(shown.rows.front(), "caf\xC3\xA9");
  EXPECT_EQ(shown.rows.back(), "\xBB");
}

TEST(HelpViewerText, ALongTextIsReachedThroughItsIndexAndCountedToTheEnd) {
  std::string text = Lines(300000, [](int i) { return "line " + std::to_string(i); });
  // The usual index, and one so small that it thins out again and again.
  for (std::size_t checkpoints : {TextDocument::kMaxCheckpoints, std::size_t{4}}) {
    SCOPED_TRACE(checkpoints);
    MemoryByteSource bytes(text);
    TextDocument document(bytes, 74, checkpoints);
    document.start(kNoStop);
    EXPECT_FALSE(document.complete());
    EXPECT_EQ(document.reach(INT64_MAX, kNoStop), TextDocument::Reach::kDone);
    EXPECT_TRUE(document.complete());
    EXPECT_EQ(document.rowsKnown(), 300000);
    for (std::int64_t row : {0, 255, 256, 123457, 262144, 299999}) {
      std::vector<TextRow> rows = document.rows(row, 1);
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].cells, "line " + std::to_string(row + 1));
    }
    EXPECT_TRUE(document.rows(300000, 1).empty());
    bool found = false;
    TextPosition match;
    document.find("line 199999", TextPosition{299999, 0}, true, found, match, kNoStop);
    EXPECT_TRUE(found);
    EXPECT_EQ(match.row, 199998);
  }
}

TEST(HelpViewerText, CaseIsFoldedForAccentedLettersToo) {
  const std::pair<std::uint8_t, std::uint8_t> pairs[] = {{'A', 'a'},
                                                         {'z', 'z'},
                                                         {0x90, 0x82} /* É é */,
                                                         {0x80, 0x87} /* Ç ç */,
                                                         {0x8E, 0x84} /* Ä ä */,
                                                         {0x99, 0x94} /* Ö ö */,
                                                         {0xA5, 0xA4} /* Ñ ñ */,
                                                         {0x82, 0x82},
                                                         {0xB0, 0xB0},
                                                         {0xE1, 0xE1} /* ß has no capital */};
  for (auto [from, to] : pairs) EXPECT_EQ(FoldCase(from), to) << int(from);
}

class HelpViewerSearch : public ::testing::Test {
 protected:
  void open(const std::string& text, int width = 74) {
    kept = text;
    bytes = std::make_unique<MemoryByteSource>(kept);
    document = std::make_unique<TextDocument>(*bytes, width);
    document->start(kNoStop);
  }
  // The match's row, or -1 for none.
  std::int64_t find(std::string_view needle, TextPosition from, bool backward) {
    bool found = false;
    EXPECT_EQ(document->find(needle, from, backward, found, match, kNoStop),
              TextDocument::Reach::kDone);
    return found ? match.row : -1;
  }
  std::string kept;
  std::unique_ptr<MemoryByteSource> bytes;
  std::unique_ptr<TextDocument> document;
  TextPosition match;
};

TEST_F(HelpViewerSearch, FindAgainWalksThroughTheLastPageAndWrapsBothWays) {
  // Matches on lines 5, 90, 95 and 99 of 100: three of them on the last page.
  open(Lines(100, [](int i) {
    return (i == 5 || i == 90 || i == 95 || i == 99) ? "a MARK here" : "line";
  }));
  std::vector<std::int64_t> forward, backward;
  TextPosition from{0, 0};
  for (int step = 0; step < 6; ++step) {
    forward.push_back(find("mark", from, false));
    from = TextPosition{match.row, match.column + 1};
  }
  EXPECT_EQ(forward, (std::vector<std::int64_t>{4, 89, 94, 98, 4, 89}));
  from = TextPosition{4, 2};
  for (int step = 0; step < 5; ++step) {
    backward.push_back(find("mark", from, true));
    from = match;
  }
  EXPECT_EQ(backward, (std::vector<std::int64_t>{98, 94, 89, 4, 98}));
  // A single match is found again from itself, either way.
  open("x\nonly one\ny\n");
  EXPECT_EQ(find("ONE", TextPosition{1, 6}, false), 1);
  EXPECT_EQ(find("ONE", TextPosition{1, 5}, true), 1);
  EXPECT_EQ(find("absent", TextPosition{0, 0}, false), -1);
  EXPECT_EQ(find("absent", TextPosition{0, 0}, true), -1);
}

TEST_F(HelpViewerSearch, APhraseThatTheWrapSplitsIsFoundAndAccentsFoldCase) {
  open(std::string(70, '.') + "needle-across the wrap\nCAF\xC3\x89 caf\xC3\xA9\n");
  EXPECT_EQ(find("needle-across", TextPosition{0, 0}, false), 0);
  EXPECT_EQ(match.column, 70);
  EXPECT_EQ(find("NEEDLE-ACROSS", TextPosition{1, 0}, true), 0);
  EXPECT_EQ(find("caf\x82", TextPosition{0, 0}, false), 2);  // É found by é
  EXPECT_EQ(match.column, 0);
  TextRow split{"xxne", true}, rest{"edle", false};
  EXPECT_EQ(TextDocument::MatchesIn(split, &rest, "needle"), std::vector<int>{2});
  EXPECT_TRUE(TextDocument::MatchesIn(TextRow{"xxne", false}, &rest, "needle").empty());
}

TEST(HelpViewerText, TheShellsHelpNamesEverySettingTheDosWindowAndTheKeysThatEndAProgram) {
  std::string help(ShellHelpText());
  for (const char* needle : {"Item and link lists",
                             "Main menu",
                             "Entry screens",
                             "Boxes",
                             "Run    [Menu Item]",
                             "Window [For DOS Command]",
                             "Change [Configuration]",
                             "ZELMMENU.CFG",
                             "ZELMLINK.DBF",
                             "~/.local/share/zelmmenu",
                             "/P=dir",
                             "/2",
                             "ZELM_DRIVE_",
                             "ZELM_ADAPTER",
                             "ZELM_DOS_EMULATOR",
                             "ZELM_DOS_CONFIG",
                             "ZELM_HEAP_KB",
                             "ZELM_EMS_KB",
                             "ZELM_XMS_KB",
                             "NO_COLOR",
                             "ESCDELAY",
                             "COMSPEC",
                             "host command line",
                             "DIR",
                             "Ctrl+C",
                             "Ctrl+\\",
                             "Ctrl+Z"}) {
    EXPECT_NE(help.find(needle), std::string::npos) << needle;
  }
  for (std::string_view text : {ShellHelpText(), ViewerKeysText()}) {
    std::string copy(text);
    for (const std::string& row : AllRows(copy, 200).rows) EXPECT_LE(row.size(), 74u) << row;
  }
}

// An input that never ends, and one whose writer never comes.
class EndlessSource : public ByteSource {
 public:
  Status readAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& count) override {
    for (std::size_t i = 0; i < size; ++i) buffer[i] = (offset + i) % 2 == 0 ? 'y' : '\n';
    count = size;
    return Status::kData;
  }
};
class SilentSource : public ByteSource {
 public:
  Status readAt(std::uint64_t, char*, std::size_t, std::size_t&) override { return Status::kWait; }
};

class HelpViewerWindow : public ::testing::Test {
 protected:
  HelpViewerWindow() : crt(console) {}
  // The text shown in the window's first text row.
  std::string firstRow() const { return console.text(kViewTop + 1, kViewLeft + 1, 8); }
  void view(const std::string& text) {
    MemoryByteSource bytes(text);
    ViewText(crt, " HEADER ", " TITLE ", bytes, ViewerColours{});
  }
  std::string numbered(int count) {
    return Lines(count, [](int i) { return "line " + std::to_string(i); });
  }
  ScriptedConsole console;
  Crt crt;
};

TEST_F(HelpViewerWindow, KeysMoveTheWindow) {
  struct Step {
    const char* keys;  // typed one by one; a key of its own when empty
    BiosKey key;
    const char* top;
  };
  // 100 lines, 19 in the window: the last page starts at line 82.
  const Step steps[] = {
      {nullptr, keys::kDown, "line 2  "},
      {"j", {}, "line 3  "},
      {"\r", {}, "line 4  "},
      {nullptr, keys::kUp, "line 3  "},
      {"k", {}, "line 2  "},
      {"3j", {}, "line 5  "},
      {nullptr, keys::kPgDn, "line 24 "},
      {" ", {}, "line 43 "},
      {"f", {}, "line 62 "},
      {"b", {}, "line 43 "},
      {nullptr, keys::kPgUp, "line 24 "},
      {"G", {}, "line 82 "},
      {"j", {}, "line 82 "},
      {"g", {}, "line 1  "},
      {">", {}, "line 82 "},
      {"<", {}, "line 1  "},
      {nullptr, keys::kEnd, "line 82 "},
      {nullptr, keys::kHome, "line 1  "},
      {"k", {}, "line 1  "},
      {"50g", {}, "line 50 "},
      {"7G", {}, "line 7  "},
      {"50%", {}, "line 51 "},
      {"%", {}, "line 1  "},
      {"95g", {}, "line 82 "},
  };
  std::vector<std::string> seen;
  for (const Step& s : steps) {
    if (s.keys == nullptr) {
      console.pushKey(s.key);
    } else {
      console.pushText(s.keys);
    }
    console.pushAction([&] { seen.push_back(firstRow()); });
  }
  console.pushText("q");
  view(numbered(100));
  EXPECT_TRUE(console.exhausted());
  // Each key's effect is on the screen when the next key is read.
  ASSERT_EQ(seen.size(), std::size(steps));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], steps[i].top) << (steps[i].keys ? steps[i].keys : "a key") << " " << i;
  }
  EXPECT_EQ(console.text(kViewTop, 37, 8), " HEADER ");
  EXPECT_EQ(console.cell(kViewTop, kViewLeft).ch, 0xDA);
  EXPECT_EQ(console.cell(2, 1).ch, 0xB0);  // the desktop
}

TEST_F(HelpViewerWindow, TheWheelScrollsAndEveryLeavingKeyLeaves) {
  console.setMousePresent(true);
  std::string afterWheel;
  console.pushAction([&] {
    console.mouse().wheel = 2;  // two steps down
  });
  console.pushKey(keys::kF10);  // a key that does nothing lets the wheel act first
  console.pushAction([&] { afterWheel = firstRow(); });
  console.pushText("Q");
  view(numbered(100));
  EXPECT_EQ(afterWheel, "line 7  ");
  struct Leave {
    const char* name;
    std::function<void()> push;
  };
  const Leave leaving[] = {
      {"q", [&] { console.pushText("q"); }},
      {"Esc", [&] { console.pushKey(keys::kEsc); }},
      {"right button", [&] { console.pushMousePress(1); }},
  };
  for (const Leave& l : leaving) {
    SCOPED_TRACE(l.name);
    l.push();
    view(numbered(100));
    EXPECT_TRUE(console.exhausted());
  }
}

TEST_F(HelpViewerWindow, HShowsTheKeysAndQComesBack) {
  std::string keysHeader, back;
  console.pushText("h");
  console.pushAction([&] { keysHeader = console.rowText(kViewTop); });
  console.pushText("q");
  console.pushAction([&] { back = firstRow(); });
  console.pushText("q");
  view(numbered(30));
  EXPECT_NE(keysHeader.find("Keys of the viewer"), std::string::npos) << keysHeader;
  EXPECT_EQ(back, "line 1  ");
}

TEST_F(HelpViewerWindow, SearchMarksEveryMatchOnTheScreenAndRepeats) {
  std::string text = numbered(50);
  text += "a needle and a NEEDLE\n" + std::string(70, '.') + "needle\n" + numbered(30);
  std::string notFound, afterRepeat, afterBack;
  std::vector<std::uint8_t> marks;
  std::uint8_t plain = 0;
  int row = kViewTop + 1;
  console.pushText("/needle\r");
  console.pushAction([&] {
    // Line 51 is at the top: both of its matches are marked, and the one
    // on the next line that the wrap splits, on both rows.
    for (int col : {2, 7, 15, 20}) marks.push_back(console.cell(row, kViewLeft + 1 + col).attr);
    marks.push_back(console.cell(row + 1, kViewLeft + 1 + 70).attr);
    marks.push_back(console.cell(row + 2, kViewLeft + 1 + 1).attr);
    plain = console.cell(row, kViewLeft + 1 + 9).attr;
  });
  console.pushText("g/\r");  // Enter alone: the same text again
  console.pushAction([&] { afterRepeat = firstRow(); });
  console.pushText("?\r");
  console.pushAction([&] { afterBack = console.text(row, kViewLeft + 1, 6); });
  console.pushText("/zzz\r");
  console.pushAction([&] { notFound = console.rowText(25); });
  console.pushText("q");
  view(text);
  std::uint8_t found = ViewerColours{}.found;
  EXPECT_EQ(marks, std::vector<std::uint8_t>(6, found));
  EXPECT_EQ(plain, ViewerColours{}.text);
  EXPECT_EQ(afterRepeat, "a needle");
  // Backward from line 51's first match wraps to the last one, the split one.
  EXPECT_EQ(afterBack, "......");
  EXPECT_NE(notFound.find("Not found: zzz"), std::string::npos) << notFound;
  EXPECT_TRUE(console.exhausted());
}

TEST_F(HelpViewerWindow, TheStatusLineShowsTheWholeCountAtAnySize) {
  std::string status;
  console.pushKey(keys::kEnd);
  console.pushAction([&] { status = console.rowText(25); });
  console.pushText("q");
  view(numbered(100000));
  EXPECT_NE(status.find("Line 99982-100000 of 100000 "), std::string::npos) << status;
  EXPECT_NE(status.find("q = Leave"), std::string::npos) << status;
}

TEST_F(HelpViewerWindow, AKeyStopsAnEndlessReadAndQLeavesAnInputThatNeverComes) {
  std::string stopped;
  console.pushKey(keys::kEnd);
  console.pushText("x");  // taken by the read, which stops
  console.pushAction([&] { stopped = console.rowText(25); });
  console.pushText("q");
  EndlessSource endless;
  ViewText(crt, " H ", " T ", endless, ViewerColours{});
  EXPECT_NE(stopped.find("Stopped at line"), std::string::npos) << stopped;
  EXPECT_TRUE(console.exhausted());

  std::string waiting;
  console.pushAction([&] { waiting = console.shownRowText(25); });
  console.pushText("q");
  SilentSource silent;
  ViewText(crt, " H ", " T ", silent, ViewerColours{});
  EXPECT_NE(waiting.find("Waiting for the input"), std::string::npos) << waiting;
  EXPECT_TRUE(console.exhausted());
}

TEST_F(HelpViewerWindow, ABinaryFileIsShownWithANotice) {
  std::string notice, after;
  console.pushAction([&] { notice = console.rowText(25); });
  console.pushKey(keys::kDown);
  console.pushAction([&] { after = console.rowText(25); });
  console.pushText("q");
  view(std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10) +
       numbered(40));
  EXPECT_NE(notice.find("binary file"), std::string::npos) << notice;
  EXPECT_NE(after.find("Line 2-20 of"), std::string::npos) << after;
}

}  // namespace
