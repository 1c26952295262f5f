#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted_console.hpp"
#include "platform/toolkit/crt.hpp"
#include "platform/toolkit/widgets.hpp"
#include "support/toolkit_fixture.hpp"

namespace {

constexpr PickColours kColours{0x07, 0x0F, 0x1E, 0x4F, 14, 112};

class PickListTest : public ToolkitFixture {
 protected:
  // A list of the names, each shown as the item chooser shows it: two blanks,
  // the name, padded to 13 characters.
  PickListSpec spec(int columns, int top = 3, int bottom = 23) {
    PickListSpec s;
    s.itemText = [this](int i) {
      std::string t = "  " + names[static_cast<std::size_t>(i - 1)];
      t.resize(13, ' ');
      return t;
    };
    s.count = static_cast<int>(names.size());
    s.rect = WindowRect{10, top, 10 + 13 * columns + 1, bottom};
    s.colours = kColours;
    s.header = " RUN MENU ";
    s.columns = columns;
    return s;
  }

  void setNames(int count) {
    names.clear();
    for (int i = 1; i <= count; ++i) names.push_back(std::string("N").append(std::to_string(i)));
  }

  // Runs the list on the keys pushed so far; returns the exit and the choice.
  // A button's release after the press that ended a list is left unread.
  std::pair<PickExit, int> run(const PickListSpec& s, int choice = 1, bool allRead = true) {
    PickExit exit = PickList(crt, s, choice);
    if (allRead) {
      EXPECT_TRUE(console.exhausted());
    }
    return {exit, choice};
  }

  std::vector<std::string> names;
};

TEST_F(PickListTest, WindowIsOnlyAsTallAsItsRowsAndFillsColumnByColumn) {
  setNames(5);
  snapshot();
  console.pushKey(keys::kEsc);
  EXPECT_EQ(run(spec(3)).first, PickExit::kQuit);

  // 5 entries in 3 columns: 2 rows, so the bottom frame line is row 6.
  EXPECT_EQ(seen.at(3, 10).ch, 0xDA);
  EXPECT_EQ(seen.at(3, 50).ch, 0xBF);
  EXPECT_EQ(seen.at(6, 10).ch, 0xC0);
  EXPECT_EQ(seen.at(6, 50).ch, 0xD9);
  EXPECT_EQ(seen.at(7, 10).ch, ' ');
  EXPECT_EQ(seen.at(4, 10).attr, 0x0F);
  // The header centred on the top line: (41 - 10) div 2 = 15 columns in.
  EXPECT_EQ(seenText(3, 25, 10), " RUN MENU ");
  EXPECT_EQ(seen.at(3, 25).attr, 0x1E);
  // Down the first column, then the second, then the third.
  EXPECT_EQ(seenText(4, 11, 13), "  N1         ");
  EXPECT_EQ(seenText(5, 11, 13), "  N2         ");
  EXPECT_EQ(seenText(4, 24, 13), "  N3         ");
  EXPECT_EQ(seenText(5, 24, 13), "  N4         ");
  EXPECT_EQ(seenText(4, 37, 13), "  N5         ");
  EXPECT_EQ(seenText(5, 37, 13), std::string(13, ' '));
  EXPECT_EQ(seen.at(4, 11).attr, 0x4F);  // the bar on the first entry
  EXPECT_EQ(seen.at(4, 23).attr, 0x4F);
  EXPECT_EQ(seen.at(4, 24).attr, 0x07);
  EXPECT_EQ(seen.at(5, 37).attr, 0x07);
}

TEST_F(PickListTest, InvisibleFrameStillTakesItsPlaceAndTheScreenComesBack) {
  setNames(4);
  for (int row = 1; row <= 25; ++row) crt.fastWrite(std::string(80, '\xB0'), row, 1, 0x07);
  VideoMemory before = console.video();
  PickListSpec s = spec(2);
  s.colours[1] = 0;
  snapshot();
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(s), std::make_pair(PickExit::kSelect, 1));
  EXPECT_EQ(seen.at(5, 10).ch, 0xB3);
  EXPECT_EQ(seen.at(5, 10).attr, 0x00);
  EXPECT_EQ(seenText(4, 11, 4), "  N1");
  EXPECT_EQ(console.video().cells, before.cells);
}

TEST_F(PickListTest, KeysMoveTheBar) {
  struct Case {
    int count;
    std::vector<BiosKey> keys;
    int start, expected;
  };
  using namespace keys;
  // 5 entries in 3 columns stand in 2 rows; 30 entries in 3 columns and
  // rows 3 to 9 give pages of 5 rows x 3 columns.
  const Case cases[] = {
      {5, {kDown}, 1, 2},
      {5, {kDown, kDown}, 1, 3},  // on into the next column
      {5, {kDown, kDown, kDown, kDown, kDown}, 1, 5},
      {5, {kUp}, 1, 1},
      {5, {kUp}, 3, 2},
      {5, {kRight}, 1, 3},
      {5, {kRight}, 4, 5},  // the shorter last column has no second row: its last entry
      {5, {kRight}, 5, 5},
      {5, {kLeft}, 5, 3},
      {5, {kLeft}, 2, 2},
      {5, {kEnd}, 1, 5},
      {5, {kHome}, 4, 1},
      {30, {kPgDn}, 1, 16},
      {30, {kPgDn, kPgDn}, 1, 30},
      {30, {kPgUp}, 20, 5},
      {30, {kPgUp}, 3, 1},
      {30, {kRight, kRight, kRight}, 1, 16},  // past the page's last column onto the next page
      {30, {kLeft}, 16, 11},
  };
  for (const Case& c : cases) {
    setNames(c.count);
    for (BiosKey k : c.keys) console.pushKey(k);
    console.pushKey(keys::kEnter);
    PickListSpec s = c.count == 5 ? spec(3) : spec(3, 3, 9);
    EXPECT_EQ(run(s, c.start), std::make_pair(PickExit::kSelect, c.expected))
        << c.count << " entries from " << c.start;
  }
}

TEST_F(PickListTest, PagesTurnWhenTheBarLeavesThem) {
  setNames(30);
  PickListSpec s = spec(3, 3, 9);  // 5 rows: 15 entries a page
  console.pushKey(keys::kEnd);
  snapshot();
  console.pushKey(keys::kHome);
  console.pushKey(keys::kPgUp);
  console.pushKey(keys::kPgDn);
  VideoMemory second;
  console.pushAction([&] { second = console.video(); });
  console.pushKey(keys::kEsc);
  EXPECT_EQ(run(s), std::make_pair(PickExit::kQuit, 16));

  EXPECT_EQ(seen.at(9, 10).ch, 0xC0);  // the window keeps its 5 rows
  EXPECT_EQ(seenText(4, 11, 13), "  N16        ");
  EXPECT_EQ(seenText(8, 11, 13), "  N20        ");
  EXPECT_EQ(seenText(4, 24, 13), "  N21        ");
  EXPECT_EQ(seenText(8, 37, 13), "  N30        ");
  EXPECT_EQ(seen.at(8, 37).attr, 0x4F);
  EXPECT_EQ(second.at(4, 11).ch, ' ');
  EXPECT_EQ(second.at(4, 13).ch, 'N');
  EXPECT_EQ(second.at(4, 14).ch, '1');
  EXPECT_EQ(second.at(4, 15).ch, '6');
}

TEST_F(PickListTest, ExitKeys) {
  struct Case {
    BiosKey key;
    PickExit exit;
  };
  const Case cases[] = {
      {keys::kEnter, PickExit::kSelect},   {keys::kEsc, PickExit::kQuit},
      {keys::kCtrlBreak, PickExit::kQuit}, {keys::kAltD, PickExit::kUser1},
      {keys::kAltE, PickExit::kUser2},     {keys::kAltS, PickExit::kUser3},
  };
  setNames(5);
  for (const Case& c : cases) {
    console.pushKey(keys::kDown);
    console.pushKey(c.key);
    EXPECT_EQ(run(spec(3)), std::make_pair(c.exit, 2)) << int(c.key.scan);
  }
}

TEST_F(PickListTest, AnEmptyListEndsAtOnce) {
  setNames(0);
  int choice = 1;
  EXPECT_EQ(PickList(crt, spec(3), choice), PickExit::kQuit);
  EXPECT_EQ(console.cell(3, 10).ch, ' ');
}

TEST_F(PickListTest, SingleCharacterSearchFindsTheNextEntryWithThatLetter) {
  names = {"A", "A1", "AB", "B"};
  struct Case {
    std::string typed;
    int start, expected;
  };
  const Case cases[] = {
      {"a", 1, 2},    // the next after the highlighted one
      {"aa", 1, 3},   //
      {"aaa", 1, 1},  // round to the first
      {"B", 1, 4},    // case does not matter
      {"b", 4, 4},    // round again to itself
      {"z", 3, 3},    // nothing begins with z
      {"1", 1, 1},    // the blanks before the name are not part of it
  };
  for (const Case& c : cases) {
    console.pushText(c.typed);
    console.pushKey(keys::kEnter);
    EXPECT_EQ(run(spec(3), c.start), std::make_pair(PickExit::kSelect, c.expected)) << c.typed;
  }
}

TEST_F(PickListTest, IncrementalSearchGrowsAndStartsAgainWhenNothingMatches) {
  names = {"LETTER.TXT", "LIST.DOC", "MEMO.TXT", "LOG.TXT"};
  struct Case {
    std::string typed;
    int start, expected;
  };
  const Case cases[] = {
      {"L", 1, 1},     // from the highlighted entry on
      {"li", 1, 2},    //
      {"LIS", 1, 2},   //
      {"lo", 3, 4},    // on from the highlighted one, round to the first: LOG
      {"ML", 1, 4},    // M finds MEMO; ML nothing, so L alone from the entry after MEMO
      {"LISX", 1, 2},  // X alone matches nothing either: the bar stays
      {"mEmO", 1, 3},
  };
  for (const Case& c : cases) {
    console.pushText(c.typed);
    console.pushKey(keys::kEnter);
    PickListSpec s = spec(3);
    s.search = PickSearch::kIncremental;
    EXPECT_EQ(run(s, c.start), std::make_pair(PickExit::kSelect, c.expected)) << c.typed;
  }
}

TEST_F(PickListTest, IncrementalSearchTextKeepsAtMostItsLongestLength) {
  names = {std::string(20, 'A') + "B", std::string(20, 'A') + "C"};
  for (int longest : {16, 30}) {
    console.pushText(std::string(20, 'a') + "c");
    console.pushKey(keys::kEnter);
    PickListSpec s = spec(1);
    s.rect.right = 40;
    s.itemText = [this](int i) { return "  " + names[static_cast<std::size_t>(i - 1)]; };
    s.search = PickSearch::kIncremental;
    s.incrementalMax = longest;
    int expected = longest == 16 ? 1 : 2;  // with 16, the last typed characters are dropped
    EXPECT_EQ(run(s), std::make_pair(PickExit::kSelect, expected)) << longest;
  }
}

TEST_F(PickListTest, MouseSelectsQuitsAndScrollsWithTheWheel) {
  setNames(5);
  console.setMousePresent(true);
  crt.mouse.pickListMouse = true;

  console.pushMouseMove(4, 30);  // the third entry
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  EXPECT_EQ(run(spec(3), 1, false), std::make_pair(PickExit::kSelect, 3));

  console.pushMouseMove(3, 30);  // the frame: nothing
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  console.pushMouseMove(5, 40);  // under the last column's empty cell: nothing
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  console.pushMousePress(1);
  console.pushMouseRelease(1);
  EXPECT_EQ(run(spec(3), 1, false), std::make_pair(PickExit::kQuit, 1));

  console.pushAction([&] { console.mouse().wheel = 3; });
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(spec(3)), std::make_pair(PickExit::kSelect, 4));
  console.pushAction([&] { console.mouse().wheel = -1; });
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(spec(3), 3), std::make_pair(PickExit::kSelect, 2));
}

TEST_F(PickListTest, ButtonsAreKeysWithTheKeyOrButtonReaderAndIgnoredWithout) {
  setNames(5);
  console.setMousePresent(true);
  crt.mouse.pickListKeyOrButton = true;
  console.pushMouseMove(5, 30);
  console.pushMousePress(0);  // Enter on the highlighted entry, wherever the mouse is
  console.pushMouseRelease(0);
  EXPECT_EQ(run(spec(3), 2, false), std::make_pair(PickExit::kSelect, 2));
  console.pushMousePress(1);
  console.pushMouseRelease(1);
  EXPECT_EQ(run(spec(3), 1, false), std::make_pair(PickExit::kQuit, 1));

  crt.mouse.pickListKeyOrButton = false;
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  console.pushAction([&] { console.mouse().wheel = 2; });
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(spec(3)), std::make_pair(PickExit::kSelect, 1));
  EXPECT_EQ(console.mouse().presses[0], 0);  // thrown away, not left for the next screen
}

}  // namespace
