// The help viewer: its rows and encodings, its search, and its window's keys.
#include <gtest/gtest.h>

#include <algorithm>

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
    shown.rows.push_back(row.text);
  }
  shown.encoding = document.encoding();
  return shown;
}

std::string Lines(int count, const std::function<std::string(int)>& line) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += line(i) + "\n";
  return text;
}

TEST(HelpViewerText, RowsAreUtf8TabsExpandedLongLinesWrapped) {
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
      {"a wide character that does not fit goes on", "ab日c", 3, {"ab", "日c"}},
      {"a combining mark stays with its letter", "abe\xCC\x81x", 3, {"abe\xCC\x81", "x"}},
      {"an emoji takes two cells",
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80!",
       4,
       {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AllRows(c.text, c.width).rows, c.rows);
  }
  // Plain ASCII is taken eight bytes at a time: a byte that ends it is seen
  // at every place in such a word, and a line end at the width.
  for (int at = 0; at < 20; ++at) {
    SCOPED_TRACE(at);
    std::string plain(static_cast<std::size_t>(at), 'a');
    EXPECT_EQ(AllRows(plain + "\x7F" + "b\n" + plain + "\xC3\xA9\n", 40).rows,
              (std::vector<std::string>{plain + " b", plain + "\xC3\xA9"}));
    EXPECT_EQ(AllRows(plain + "\bxy\n", 40).rows,
              (std::vector<std::string>{at == 0 ? " xy" : plain.substr(1) + "xy"}));
    EXPECT_EQ(AllRows(plain + "\n" + plain + "z\n", at + 1).rows,
              (std::vector<std::string>{plain, plain + "z"}));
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
       {"╔══╗", "║BB║", "╚══╝", "┌──┐", "├──┤", "└──┘"}},
      {"UTF-8 as it is, outside code page 437 too",
       "caf\xC3\xA9 \xE2\x96\x91\xE2\x95\x97 \xE2\x82\xAC",
       TextEncoding::kUtf8,
       {"café ░╗ €"}},
      {"a UTF-8 byte-order mark is not shown", "\xEF\xBB\xBFhi", TextEncoding::kUtf8, {"hi"}},
      {"mixed: all of it as code page 437",
       "caf\xC3\xA9 caf\x82",
       TextEncoding::kCp437,
       {"caf├⌐ café"}},
      {"a sequence cut off at the end is not UTF-8", "ok\xE2\x96", TextEncoding::kCp437, {"okΓû"}},
      {"no overlong forms", "\xC0\xAF", TextEncoding::kCp437, {"└»"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown = AllRows(c.text, 20);
    EXPECT_EQ(shown.encoding, c.encoding);
    EXPECT_EQ(shown.rows, c.rows);
  }
}

TEST(HelpViewerText, TheFirstChunkIsJudgedWholeAcrossThePiecesItIsReadIn) {
  struct Case {
    std::size_t at;  // where a two-byte character starts
    bool nul;        // a NUL byte there instead
    TextEncoding encoding;
    bool binary;
  };
  const Case cases[] = {
      {16383, false, TextEncoding::kUtf8, false},  // across the first pieces' border
      {32767, false, TextEncoding::kUtf8, false},
      {65535, false, TextEncoding::kUtf8, false},  // the chunk's end cuts it: no judgement
      {40000, true, TextEncoding::kUtf8, true},    // a NUL far in is a binary file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    std::string text(c.at, 'a');
    text += c.nul ? std::string(1, '\0') : std::string("\xC3\xA9");
    text += "\n";
    MemoryByteSource bytes(text);
    TextDocument document(bytes, 80);
    document.start(kNoStop);
    EXPECT_EQ(document.encoding(), c.encoding);
    EXPECT_EQ(document.binary(), c.binary);
  }
  // Cut off by the end of the input, it is no UTF-8.
  EXPECT_EQ(AllRows(std::string(16383, 'a') + "\xC3", 80).encoding, TextEncoding::kCp437);
}

TEST(HelpViewerText, ACodePage437ByteFarIntoTheFileMakesAllOfItCodePage437) {
  // The first chunk is UTF-8; the last line is not.
  std::string text = "caf\xC3\xA9\n" + Lines(40000, [](int) { return "plain"; }) + "\xBB\n";
  Shown shown = AllRows(text, 20);
  EXPECT_EQ(shown.encoding, TextEncoding::kCp437);
  ASSERT_EQ(shown.rows.size(), 40002u);
  EXPECT_EQ(shown.rows.front(), "caf├⌐");
  EXPECT_EQ(shown.rows.back(), "╗");
}

TEST(HelpViewerText, ALongTextIsReachedThroughItsIndexAndCountedToTheEnd) {
  std::string text = Lines(300000, [](int i) { return "line " + std::to_string(i); });
  // The usual index, and one so small that it thins out again and again.
  for (std::size_t checkpoints : {TextDocument::kMaxCheckpoints, std::size_t{4}}) {
    SCOPED_TRACE(checkpoints);
    MemoryByteSource bytes(text);
    TextDocument document(bytes, 74, false, checkpoints);
    document.start(kNoStop);
    EXPECT_FALSE(document.complete());
    EXPECT_EQ(document.reach(INT64_MAX, kNoStop), TextDocument::Reach::kDone);
    EXPECT_TRUE(document.complete());
    EXPECT_EQ(document.rowsKnown(), 300000);
    for (std::int64_t row : {0, 255, 256, 123457, 262144, 299999}) {
      std::vector<TextRow> rows = document.rows(row, 1);
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].text, "line " + std::to_string(row + 1));
    }
    EXPECT_TRUE(document.rows(300000, 1).empty());
    bool found = false;
    TextPosition match;
    document.find("line 199999", TextPosition{299999, 0}, true, found, match, kNoStop);
    EXPECT_TRUE(found);
    EXPECT_EQ(match.row, 199998);
  }
}

TEST(HelpViewerText, CaseIsFoldedForAccentedGreekAndCyrillicLettersToo) {
  const std::pair<char32_t, char32_t> pairs[] = {{'A', 'a'},   {'z', 'z'},
                                                 {U'É', U'é'}, {U'Ç', U'ç'},
                                                 {U'Ā', U'ā'}, {U'Ł', U'ł'},
                                                 {U'Ž', U'ž'}, {U'Ÿ', U'ÿ'},
                                                 {U'Ω', U'ω'}, {U'Я', U'я'},
                                                 {U'Ё', U'ё'}, {U'é', U'é'},
                                                 {U'×', U'×'}, {U'ß', U'ß'} /* no capital */,
                                                 {U'€', U'€'}, {U'ł', U'ł'}};
  for (auto [from, to] : pairs) EXPECT_EQ(FoldCase(from), to) << std::hex << int(from);
  // Folded text keeps its length, byte for byte.
  EXPECT_EQ(TextDocument::Fold("ÉCOLE Ωmega ПРИВЕТ 日本 €"), "école ωmega привет 日本 €");
}

TEST(HelpViewerText, AManualPagesOverstrikeIsBoldAndUnderline) {
  // What nroff makes of bold NAME and underlined file, and a blank that an
  // x strikes over.
  MemoryByteSource bytes("N\bNA\bAM\bME\bE _\bf_\bi_\bl_\be \bx\n");
  TextDocument document(bytes, 8);
  document.start(kNoStop);
  std::vector<TextRow> rows = document.rows(0, 3);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "NAME fil");
  EXPECT_EQ(rows[0].styles,
            (std::vector<TextStyleRun>{{0, 4, TextCell::kBold}, {5, 8, TextCell::kUnderline}}));
  EXPECT_EQ(rows[1].text, "ex");
  EXPECT_EQ(rows[1].styles, (std::vector<TextStyleRun>{{0, 1, TextCell::kUnderline}}));
  bool found = false;
  TextPosition match;
  document.find("name", TextPosition{0, 0}, false, found, match, kNoStop);
  EXPECT_TRUE(found);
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
  EXPECT_EQ(find("caf\xC3\xA9", TextPosition{0, 0}, false), 2);  // É found by é
  EXPECT_EQ(match.column, 0);
  TextRow split{"xxne", {}, true}, rest{"edle", {}, false};
  EXPECT_EQ(TextDocument::MatchesIn(split, &rest, "needle"), std::vector<int>{2});
  EXPECT_TRUE(TextDocument::MatchesIn(TextRow{"xxne", {}, false}, &rest, "needle").empty());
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
  // Every line fits a window narrower than the shell's 80 columns.
  auto cells = [](const std::string& row) {
    return std::count_if(row.begin(), row.end(), [](char b) { return (b & 0xC0) != 0x80; });
  };
  for (std::string_view text : {ShellHelpText(), ViewerKeysText()}) {
    std::string copy(text);
    for (const std::string& row : AllRows(copy, 200).rows) EXPECT_LE(cells(row), 74) << row;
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
  // The start of a row of the text screen; row 2 is the window's first.
  std::string row(int r, std::size_t length = 8) const {
    return console.textScreenRow(r).substr(0, length);
  }
  std::string firstRow() const { return row(2); }
  std::string status() const { return console.textScreenRow(console.textScreen().size.rows); }
  const TextCell& cell(int r, int c) { return console.textScreen().at(r, c); }
  void view(const std::string& text, const ViewerOptions& options = {}) {
    MemoryByteSource bytes(text);
    ViewText(crt, " HEADER ", " TITLE ", bytes, ViewerColours{}, options);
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
  // 100 lines, 23 in the window: the last page starts at line 78.
  const Step steps[] = {
      {nullptr, keys::kDown, "line 2  "},
      {"j", {}, "line 3  "},
      {"\r", {}, "line 4  "},
      {nullptr, keys::kUp, "line 3  "},
      {"k", {}, "line 2  "},
      {"3j", {}, "line 5  "},
      {nullptr, keys::kPgDn, "line 28 "},
      {" ", {}, "line 51 "},
      {"f", {}, "line 74 "},
      {"b", {}, "line 51 "},
      {nullptr, keys::kPgUp, "line 28 "},
      {"d", {}, "line 39 "},
      {"u", {}, "line 28 "},
      {"5d", {}, "line 33 "},
      {nullptr, keys::Ctrl('d'), "line 44 "},
      {nullptr, keys::Ctrl('u'), "line 33 "},
      {nullptr, keys::Ctrl('f'), "line 56 "},
      {nullptr, keys::Ctrl('b'), "line 33 "},
      {nullptr, keys::Ctrl('n'), "line 34 "},
      {nullptr, keys::Ctrl('e'), "line 35 "},
      {nullptr, keys::Ctrl('p'), "line 34 "},
      {nullptr, keys::Ctrl('y'), "line 33 "},
      {"G", {}, "line 78 "},
      {"j", {}, "line 78 "},
      {"g", {}, "line 1  "},
      {">", {}, "line 78 "},
      {"<", {}, "line 1  "},
      {nullptr, keys::kEnd, "line 78 "},
      {nullptr, keys::kHome, "line 1  "},
      {"k", {}, "line 1  "},
      {"50g", {}, "line 50 "},
      {"7G", {}, "line 7  "},
      {"50%", {}, "line 51 "},
      {"%", {}, "line 1  "},
      {"95g", {}, "line 78 "},
      {"r", {}, "line 78 "},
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
  EXPECT_EQ(row(1), " HEADER ");
  EXPECT_EQ(cell(1, 1).attr, ViewerColours{}.title);
  EXPECT_FALSE(console.textScreenShown());  // given back at the end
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
  console.pushAction([&] { keysHeader = console.textScreenRow(1); });
  console.pushText("q");
  console.pushAction([&] { back = firstRow(); });
  console.pushText("q");
  view(numbered(30));
  EXPECT_NE(keysHeader.find("Keys of the viewer"), std::string::npos) << keysHeader;
  EXPECT_EQ(back, "line 1  ");
}

TEST_F(HelpViewerWindow, SearchMarksEveryMatchOnTheScreenAndRepeats) {
  std::string text = numbered(50);
  text += "a needle and a NEEDLE\n" + std::string(75, '.') + "needle\n" + numbered(30);
  std::string notFound, afterRepeat, afterBack;
  std::vector<std::uint8_t> marks;
  std::uint8_t plain = 0;
  console.pushText("/needle\r");
  console.pushAction([&] {
    // Line 51 is at the top: both of its matches are marked, the first as
    // the current one, and the one on the next line that the wrap splits,
    // on both rows.
    for (int col : {3, 8, 16, 21}) marks.push_back(cell(2, col).attr);
    marks.push_back(cell(3, 80).attr);
    marks.push_back(cell(4, 1).attr);
    plain = cell(2, 10).attr;
  });
  console.pushText("g/\r");  // Enter alone: the same text again
  console.pushAction([&] { afterRepeat = firstRow(); });
  console.pushText("?\r");
  console.pushAction([&] { afterBack = row(2, 6); });
  console.pushText("/zzz\r");
  console.pushAction([&] { notFound = status(); });
  console.pushText("q");
  view(text);
  ViewerColours c;
  EXPECT_EQ(marks,
            (std::vector<std::uint8_t>{c.current, c.current, c.found, c.found, c.found, c.found}));
  EXPECT_EQ(plain, c.text);
  EXPECT_EQ(afterRepeat, "a needle");
  // Backward from line 51's first match wraps to the last one, the split one.
  EXPECT_EQ(afterBack, "......");
  EXPECT_NE(notFound.find("Not found: zzz"), std::string::npos) << notFound;
  EXPECT_TRUE(console.exhausted());
}

TEST_F(HelpViewerWindow, EachFindAgainOnTheLastPageBringsItsMatchToTheTop) {
  // Matches on lines 5, 90, 95 and 99 of 100.
  std::string text = Lines(100, [](int i) {
    return (i == 5 || i == 90 || i == 95 || i == 99) ? "a MARK " + std::to_string(i)
                                                     : "line " + std::to_string(i);
  });
  struct Seen {
    std::string top, status, afterEnd;
    std::uint8_t first, other;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    // The current match is at the top; a match further down is only found.
    std::uint8_t other = 0;
    for (int r = 3; r <= 24; ++r) {
      if (row(r, 6) == "a MARK") other = cell(r, 3).attr;
    }
    seen.push_back(Seen{row(2, 10), status(), row(13, 1), cell(2, 3).attr, other});
  };
  console.pushText("/mark\r");
  console.pushAction(look);
  for (int i = 0; i < 4; ++i) {
    console.pushText("n");
    console.pushAction(look);
  }
  console.pushText("N");
  console.pushAction(look);
  std::string afterEnd;
  console.pushText("G");  // from a top past the last page, back to the last page
  console.pushAction([&] { afterEnd = firstRow(); });
  console.pushText("q");
  view(text);
  EXPECT_EQ(afterEnd, "line 78 ");
  ViewerColours c;
  ASSERT_EQ(seen.size(), 6u);
  const char* tops[] = {"a MARK 5  ", "a MARK 90 ", "a MARK 95 ",
                        "a MARK 99 ", "a MARK 5  ", "a MARK 99 "};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].top, tops[i]);
    EXPECT_EQ(seen[i].first, c.current);
  }
  // Past the end of the text, the rows are marked as such.
  EXPECT_EQ(seen[1].afterEnd, "~");
  EXPECT_EQ(seen[1].other, c.found);  // line 95, below line 90
  EXPECT_EQ(seen[3].afterEnd, "~");
  EXPECT_EQ(seen[0].afterEnd, "l");
  EXPECT_EQ(seen[2].status.find("wrapped"), std::string::npos) << seen[2].status;
  EXPECT_NE(seen[4].status.find("Search wrapped to the top"), std::string::npos) << seen[4].status;
  EXPECT_NE(seen[5].status.find("Search wrapped to the end"), std::string::npos) << seen[5].status;
}

TEST_F(HelpViewerWindow, EveryCharacterIsShownInItsCellsAndFoundAsTyped) {
  std::string text =
      "a \xE2\x82\xAC b\n"                            // the euro sign, outside code page 437
      "\xE6\x97\xA5\xE6\x9C\xAC|\xF0\x9F\x98\x80|\n"  // two wide CJK characters, a wide emoji
      "cafe\xCC\x81|\n"                               // e and a combining acute accent
      "what? second\n";
  std::vector<TextCell> cjk;
  TextCell accent;
  std::string afterEuro, afterQuestion, question;
  TextCell afterAccent;
  std::uint8_t euroAttr = 0;
  console.pushAction([&] {
    for (int col = 1; col <= 7; ++col) cjk.push_back(cell(3, col));
    accent = cell(4, 4);
    afterAccent = cell(4, 5);
  });
  console.pushText("/second\r");
  console.pushText("g/");
  console.pushUnicode(U'\u20AC');
  console.pushText("\r");
  console.pushAction([&] {
    afterEuro = firstRow();
    euroAttr = cell(2, 3).attr;
  });
  console.pushText("/?\r");
  console.pushAction([&] {
    afterQuestion = status();
    question = row(2, 5);
  });
  console.pushText("q");
  view(text);
  ASSERT_EQ(cjk.size(), 7u);
  EXPECT_EQ(cjk[0].ch, U'日');
  EXPECT_EQ(cjk[1].ch, TextCell::kWideRight);
  EXPECT_EQ(cjk[2].ch, U'本');
  EXPECT_EQ(cjk[3].ch, TextCell::kWideRight);
  EXPECT_EQ(cjk[4].ch, U'|');
  EXPECT_EQ(cjk[5].ch, U'😀');
  EXPECT_EQ(cjk[6].ch, TextCell::kWideRight);
  EXPECT_EQ(accent.ch, U'e');
  EXPECT_EQ(accent.mark, u'\u0301');
  EXPECT_EQ(afterAccent.ch, U'|');
  // € is searched for, not the text before it again: line 1 comes back to
  // the top, its euro the current match.
  EXPECT_EQ(afterEuro, "a € b ");
  EXPECT_EQ(euroAttr, ViewerColours{}.current);
  EXPECT_EQ(question, "what?");
  EXPECT_EQ(afterQuestion.find("Not found"), std::string::npos);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(HelpViewerWindow, TheWindowTakesTheDevicesSizeAndFollowsItsChanges) {
  struct Size {
    TextScreenSize size;
    std::string firstRow, lastTextRow, wrappedTail;
  };
  // A line of 90 characters: wrapped at 70 and 80 columns, whole at 100.
  std::string text = std::string(86, 'x') + " END\n" + numbered(100);
  std::vector<Size> seen;
  auto look = [&] {
    TextScreenSize s = console.textScreen().size;
    seen.push_back(Size{s, row(2, 4), console.textScreenRow(s.rows - 1).substr(0, 7),
                        console.textScreenRow(3).substr(0, 14)});
  };
  console.setDeviceSize(TextScreenSize{30, 100});
  console.pushAction(look);
  console.pushAction([&] { console.setDeviceSize(TextScreenSize{20, 70}); });
  console.pushKey(keys::kF10);
  console.pushAction(look);
  console.pushKey(keys::kDown);  // the window's top line stays at the top
  console.pushAction([&] { console.setDeviceSize(TextScreenSize{25, 80}); });
  console.pushKey(keys::kF10);
  console.pushAction(look);
  console.pushText("q");
  view(text);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].size, (TextScreenSize{30, 100}));
  EXPECT_EQ(seen[0].lastTextRow, "line 27");  // 28 rows of text
  EXPECT_EQ(seen[0].wrappedTail, "line 1        ");
  EXPECT_EQ(seen[1].size, (TextScreenSize{20, 70}));
  EXPECT_EQ(seen[1].lastTextRow, "line 16");
  EXPECT_EQ(seen[1].wrappedTail, "xxxxxxxxxxxxxx");
  // Down at 70 columns showed the line's tail at the top; at 80 columns the
  // row that holds it is the line's first.
  EXPECT_EQ(seen[2].firstRow, "xxxx");
  EXPECT_NE(status().find("q = Leave"), std::string::npos) << status();
}

TEST_F(HelpViewerWindow, TheStatusLineShowsThePlaceAndAWholeKeyLineAtAnySize) {
  struct Case {
    TextScreenSize size;
    bool end;
    const char* place;
    const char* hint;  // the key line's end, or nullptr for none
  };
  const Case cases[] = {
      {{25, 80},
       false,
       " Line 1-23 of 25+ ",
       "↑↓ PgUp PgDn Home End = Move; / = Find; h = Keys; q = Leave "},
      {{25, 80}, true, " Line 99978-100000 of 100000 ", "h = Keys; q = Leave "},
      {{30, 120},
       true,
       " Line 99973-100000 of 100000 ",
       "End = Move; / = Find; h = Keys; q = Leave "},
      {{10, 40}, true, " Line 99993-100000 of 100000 ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.cols) + (c.end ? " end" : " top"));
    std::string line;
    console.setDeviceSize(c.size);
    if (c.end) console.pushKey(keys::kEnd);
    console.pushAction([&] { line = status(); });
    console.pushText("q");
    view(numbered(100000));
    EXPECT_EQ(line.rfind(c.place, 0), 0u) << line;
    std::string trimmed = line.substr(0, line.find_last_not_of(' ') + 1);
    if (c.hint == nullptr) {
      EXPECT_EQ(trimmed + " ", c.place) << line;
    } else {
      // One cell for each character, none of them wide.
      EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char b) { return (b & 0xC0) != 0x80; }),
                c.size.cols)
          << line;
      std::string hint(c.hint);
      EXPECT_EQ(line.substr(line.size() - hint.size()), hint) << line;
    }
  }
}

TEST_F(HelpViewerWindow, LineNumbersStandBeforeEachLinesFirstRow) {
  std::string text = "short\n" + std::string(100, 'y') + "\nlast\n";
  std::vector<std::string> rows;
  console.pushAction([&] {
    for (int r = 2; r <= 5; ++r) rows.push_back(row(r, 12));
  });
  console.pushText("q");
  ViewerOptions options;
  options.lineNumbers = true;
  view(text, options);
  EXPECT_EQ(rows, (std::vector<std::string>{"      1 shor", "      2 yyyy", "        yyyy",
                                            "      3 last"}));
}

TEST_F(HelpViewerWindow, OverstrikeIsDrawnBoldAndUnderlinedAndEqualsTellsThePlace) {
  int stops = 0;
  std::string place;
  std::vector<std::uint8_t> styles;
  console.pushAction([&] {
    for (int col : {1, 4, 5, 6, 9}) styles.push_back(cell(2, col).style);
  });
  console.pushKey(keys::Ctrl('z'));
  console.pushText("=");
  console.pushAction([&] { place = status(); });
  console.pushText("q");
  ViewerOptions options;
  options.stopAsJob = [&] { ++stops; };
  view("N\bNA\bAM\bME\bE _\bf_\bi_\bl_\be\n" + numbered(10), options);
  EXPECT_EQ(styles, (std::vector<std::uint8_t>{TextCell::kBold, TextCell::kBold, 0,
                                               TextCell::kUnderline, TextCell::kUnderline}));
  EXPECT_EQ(stops, 1);
  EXPECT_NE(place.find("HEADER rows 1-11 of 11"), std::string::npos) << place;
}

TEST_F(HelpViewerWindow, AKeyStopsAnEndlessReadAndQLeavesAnInputThatNeverComes) {
  std::string stopped;
  console.pushKey(keys::kEnd);
  console.pushText("x");  // taken by the read, which stops
  console.pushAction([&] { stopped = status(); });
  console.pushText("q");
  EndlessSource endless;
  ViewText(crt, " H ", " T ", endless, ViewerColours{});
  EXPECT_NE(stopped.find("Stopped at line"), std::string::npos) << stopped;
  EXPECT_TRUE(console.exhausted());

  std::string waiting;
  console.pushAction([&] { waiting = status(); });
  console.pushText("q");
  SilentSource silent;
  ViewText(crt, " H ", " T ", silent, ViewerColours{});
  EXPECT_NE(waiting.find("Waiting for the input"), std::string::npos) << waiting;
  EXPECT_TRUE(console.exhausted());
}

TEST_F(HelpViewerWindow, ABinaryFileIsShownWithANotice) {
  std::string notice, after;
  console.pushAction([&] { notice = status(); });
  console.pushKey(keys::kDown);
  console.pushAction([&] { after = status(); });
  console.pushText("q");
  view(std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0",
                   10) +
       numbered(40));
  EXPECT_NE(notice.find("binary file"), std::string::npos) << notice;
  EXPECT_NE(after.find("Line 2-24 of"), std::string::npos) << after;
}

}  // namespace
