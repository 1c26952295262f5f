#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainmenu/main_screen.hpp"
#include "platform/scripted_console.hpp"
#include "platform/toolkit/crt.hpp"
#include "platform/toolkit/widgets.hpp"

namespace {

// The shell's own main menu definition.
const std::vector<std::string>& kMenu = MenuDefinition();

// The main menu's settings on a monochrome adapter, where the hot letter,
// the highlight and plain text all differ.
PullDownSettings MonoSettings() {
  PullDownSettings s;
  s.left = 21;
  s.top = 7;
  s.gap = 3;
  s.textAttr = 0x07;
  s.hotAttr = 0x0F;
  s.barHighlightAttr = 0x70;
  s.subHighlightAttr = 0x70;
  s.frameAttr = 0x07;
  return s;
}

class PullDownTest : public ::testing::Test {
 protected:
  void SetUp() override { console.video().clear(0x07); }

  // Runs the menu from main pick 1, sub-pick 1 and returns (main, sub).
  std::pair<int, int> run(const PullDownSettings& s = MonoSettings()) {
    int mainPick = 1, subPick = 1;
    EXPECT_TRUE(PullDownMenu(crt, kMenu, s, mainPick, subPick));
    return {mainPick, subPick};
  }

  // The hot letters shown on a row between two columns: the cells in the hot attribute.
  std::string hotLetters(const VideoMemory& v, int row, int from, int to) const {
    std::string out;
    for (int c = from; c <= to; ++c) {
      if (v.at(row, c).attr == 0x0F) out.push_back(static_cast<char>(v.at(row, c).ch));
    }
    return out;
  }

  ScriptedConsole console;
  Crt crt{console};
};

TEST_F(PullDownTest, BarAndFirstDropDownStandWhereTheMainMenuNeedsThem) {
  VideoMemory seen;
  console.pushAction([&] { seen = console.video(); });
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEsc);
  EXPECT_EQ(run(), std::make_pair(0, 0));

  // The bar: columns 21 to 70, rows 7 to 9, headings on row 8 at 25 and 50.
  EXPECT_EQ(seen.at(7, 21).ch, 0xDA);
  EXPECT_EQ(seen.at(7, 70).ch, 0xBF);
  EXPECT_EQ(seen.at(8, 21).ch, 0xB3);
  EXPECT_EQ(seen.at(8, 70).ch, 0xB3);
  EXPECT_EQ(seen.at(9, 21).ch, 0xC0);
  EXPECT_EQ(seen.at(7, 71).ch, ' ');
  std::string row8;
  for (int c = 1; c <= 80; ++c) row8.push_back(static_cast<char>(seen.at(8, c).ch));
  EXPECT_EQ(row8.substr(24, 22), "  Zelmmenu Main Menu  ");
  EXPECT_EQ(row8.substr(49, 17), "Special Functions");
  EXPECT_EQ(seen.at(8, 25).attr, 0x70);  // the highlighted main pick
  EXPECT_EQ(hotLetters(seen, 8, 22, 69), "S");

  // The first drop-down: columns 22 to 52, rows 9 to 17, joined to the bar.
  EXPECT_EQ(seen.at(9, 22).ch, 0xC2);
  EXPECT_EQ(seen.at(9, 52).ch, 0xC2);
  EXPECT_EQ(seen.at(9, 30).ch, 0xC4);
  for (int row = 10; row <= 16; ++row) {
    EXPECT_EQ(seen.at(row, 22).ch, 0xB3) << row;
    EXPECT_EQ(seen.at(row, 52).ch, 0xB3) << row;
  }
  EXPECT_EQ(seen.at(17, 22).ch, 0xC0);
  EXPECT_EQ(seen.at(17, 52).ch, 0xD9);
  EXPECT_EQ(seen.at(18, 22).ch, ' ');
  EXPECT_EQ(seen.at(17, 53).ch, ' ');

  // "Run" highlighted between 0x10 and 0x11; the others between blanks.
  EXPECT_EQ(seen.at(10, 23).ch, 0x10);
  EXPECT_EQ(seen.at(10, 24).ch, ' ');
  EXPECT_EQ(seen.at(10, 26).ch, 'R');
  EXPECT_EQ(seen.at(10, 51).ch, 0x11);
  EXPECT_EQ(seen.at(10, 40).attr, 0x70);
  EXPECT_EQ(seen.at(11, 23).ch, ' ');
  EXPECT_EQ(seen.at(11, 26).ch, 'S');
  EXPECT_EQ(seen.at(11, 51).ch, ' ');
  EXPECT_EQ(seen.at(11, 30).attr, 0x07);
  std::string hot;
  for (int row = 11; row <= 16; ++row) hot += hotLetters(seen, row, 23, 51);
  EXPECT_EQ(hot, "SEDBHQ");
}

TEST_F(PullDownTest, SecondDropDownReplacesTheFirstAndShowsItsHotLetters) {
  VideoMemory seen;
  console.pushKey(keys::kRight);
  console.pushAction([&] { seen = console.video(); });
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEsc);
  EXPECT_EQ(run(), std::make_pair(0, 0));

  // Columns 47 to 76, rows 9 to 19; the bar's corner at 70 joins its top edge.
  EXPECT_EQ(seen.at(9, 47).ch, 0xC2);
  EXPECT_EQ(seen.at(9, 70).ch, 0xC1);
  EXPECT_EQ(seen.at(9, 76).ch, 0xBF);
  EXPECT_EQ(seen.at(19, 47).ch, 0xC0);
  EXPECT_EQ(seen.at(19, 76).ch, 0xD9);
  EXPECT_EQ(seen.at(18, 76).ch, 0xB3);
  EXPECT_EQ(seen.at(10, 48).ch, 0x10);
  EXPECT_EQ(seen.at(10, 49).ch, 'R');
  EXPECT_EQ(seen.at(10, 75).ch, 0x11);
  // The first drop-down is gone.
  EXPECT_EQ(seen.at(17, 22).ch, ' ');
  EXPECT_EQ(seen.at(9, 22).ch, 0xC4);
  EXPECT_EQ(hotLetters(seen, 8, 22, 69), "Z");
  std::string hot;
  for (int row = 11; row <= 18; ++row) hot += hotLetters(seen, row, 48, 75);
  EXPECT_EQ(hot, "SEDWFCHQ");
}

TEST_F(PullDownTest, KeysPickAsTheMainMenuExpects) {
  struct Case {
    std::vector<BiosKey> keys;
    int main, sub;
  };
  using namespace keys;
  const Case cases[] = {
      {{kEsc, kEsc}, 0, 0},               // Esc closes the drop-down, then leaves the bar
      {{Char('d')}, 1, 4},                // Delete [Menu Item] at once
      {{Char('S')}, 1, 2},                // Setup [New Menu]: the first drop-down is open
      {{kEsc, Char('s'), kEnter}, 2, 1},  // on the bar S opens Special Functions
      {{kEsc, Char('z'), kEnter}, 1, 1},  // Z opens the first again
      {{Char('x'), kF1, kEnter}, 1, 1},   // no such letter; F1 does nothing
      {{kUp, kEnter}, 1, 7},              // Up wraps to the last
      {{kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter}, 1, 1},  // Down wraps
      {{kDown, kDown, kEnter}, 1, 3},
      {{kLeft, kEnter}, 2, 1},  // Left wraps to the last main pick, still open
      {{kRight, kRight, kDown, kEnter}, 1, 2},
      {{kRight, Char('w')}, 2, 5},
      {{kRight, Char('c')}, 2, 7},
      {{kEnd, kEnter}, 1, 7},
      {{kDown, kHome, kEnter}, 1, 1},
      {{kEsc, kEnd, kEnter, kEnter}, 2, 1},  // End on the bar; Enter opens, Enter picks
      {{kEsc, kDown, kDown, kEnter}, 1, 2},  // Down on the bar opens
      {{kEsc, kRight, kHome, kEnter, kEnter}, 1, 1},
  };
  for (const Case& c : cases) {
    ScriptedConsole con;
    Crt crtFor(con);
    for (BiosKey k : c.keys) con.pushKey(k);
    int mainPick = 1, subPick = 1;
    ASSERT_TRUE(PullDownMenu(crtFor, kMenu, MonoSettings(), mainPick, subPick));
    EXPECT_EQ(mainPick, c.main) << "case ending " << int(c.keys.back().ch);
    EXPECT_EQ(subPick, c.sub) << "case ending " << int(c.keys.back().ch);
    EXPECT_TRUE(con.exhausted());
  }
}

TEST_F(PullDownTest, EscOnTheBarCanBeRefused) {
  PullDownSettings s = MonoSettings();
  s.escOnBar = false;
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEnter);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(s), std::make_pair(1, 1));
}

TEST_F(PullDownTest, MouseMovesLikeArrowsWithoutWrappingAndButtonsAreEnterAndEsc) {
  PullDownSettings s = MonoSettings();
  s.mouse = true;
  console.setMousePresent(true);
  console.video().clear(0x07);

  // Up from the first sub-pick stays there; two rows down is then the third.
  console.mouse().row = 10;
  console.mouse().col = 1;
  console.pushMouseMove(7, 1);
  console.pushKey(keys::kF1);  // does nothing, but keeps the two moves apart
  console.pushMouseMove(9, 1);
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  EXPECT_EQ(run(s), std::make_pair(1, 3));

  // Far right stops at the last main pick; the right button closes its drop-down.
  console.pushMouseMove(9, 30);
  console.pushMousePress(1);
  console.pushMouseRelease(1);
  console.pushKey(keys::kDown);
  console.pushKey(keys::kDown);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(s), std::make_pair(2, 2));

  console.pushMousePress(1);
  console.pushMouseRelease(1);
  console.pushMousePress(1);
  console.pushMouseRelease(1);
  EXPECT_EQ(run(s), std::make_pair(0, 0));
}

// The pointer shows while the menu waits with the mouse on, and its level is
// put back afterwards.
TEST_F(PullDownTest, PointerShowsWhileTheMenuWaitsForTheMouse) {
  console.setMousePresent(true);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    PullDownSettings s = MonoSettings();
    s.mouse = on;
    console.mouse().showLevel = -1;
    int level = -2;
    console.pushAction([&] { level = console.mouse().showLevel; });
    console.pushKey(keys::kEnter);
    EXPECT_EQ(run(s), std::make_pair(1, 1));
    EXPECT_EQ(level >= 0, on);
    EXPECT_EQ(console.mouse().showLevel, -1);
  }
}

TEST_F(PullDownTest, MouseIsIgnoredWhenTheSettingIsOff) {
  console.setMousePresent(true);
  console.pushMouseMove(5, 1);
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), std::make_pair(1, 1));
}

TEST_F(PullDownTest, ScreenUnderTheMenuComesBackOnlyWhenAskedFor) {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      console.video().at(row, col) = Cell{0xB0, static_cast<std::uint8_t>(row + col)};
    }
  }
  VideoMemory before = console.video();
  console.pushKey(keys::Char('q'));
  EXPECT_EQ(run(), std::make_pair(1, 7));
  EXPECT_EQ(console.video().cells, before.cells);

  PullDownSettings s = MonoSettings();
  s.restoreScreen = false;
  console.pushKey(keys::Char('q'));
  EXPECT_EQ(run(s), std::make_pair(1, 7));
  EXPECT_EQ(console.cell(7, 21).ch, 0xDA);
}

TEST_F(PullDownTest, DefinitionsBeyondTheLimitsAreRefusedWithoutReadingKeys) {
  auto refused = [&](std::vector<std::string> def, PullDownSettings s = MonoSettings()) {
    int mainPick = 1, subPick = 1;
    return !PullDownMenu(crt, def, s, mainPick, subPick);
  };
  EXPECT_TRUE(refused({"\\Main", "Sub"}));                         // no end line
  EXPECT_TRUE(refused({"Sub", "\\Main", "Sub", "\\\\"}));          // a sub-pick before any main
  EXPECT_TRUE(refused({"\\Main", std::string(31, 'x'), "\\\\"}));  // a line too long
  EXPECT_TRUE(refused({"\\Main", "\\Other", "Sub", "\\\\"}));      // a main pick without subs
  std::vector<std::string> nine;
  for (int i = 0; i < 9; ++i) nine.insert(nine.end(), {"\\M", "S"});
  nine.push_back("\\\\");
  EXPECT_TRUE(refused(nine));
  std::vector<std::string> eleven{"\\Main"};
  for (int i = 0; i < 11; ++i) eleven.push_back("Sub");
  eleven.push_back("\\\\");
  EXPECT_TRUE(refused(eleven));
  PullDownSettings wide = MonoSettings();
  wide.left = 40;  // the bar would end at column 89
  EXPECT_TRUE(refused(kMenu, wide));
  EXPECT_TRUE(console.exhausted());
}

}  // namespace
