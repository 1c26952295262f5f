/*
 * Runs the main screen on scripted keys and checks what it draws, which function a menu line
 * stands for, and how the loop ends. Keys and actions share one queue on the console, so an action
 * sees the screen and the heap at exactly its place in the script. MainScreen makes one pass, and
 * the loop repeats it until QuitRequested is set and then takes exitCode. MainMenu can also be
 * called alone, and then just returns the function chosen.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mainmenu/main_screen.hpp"
#include "screen/colours.hpp"
#include "startup/startup.hpp"
#include "support/fixtures.hpp"

class MainScreenTest : public ShellFixture {
 protected:
  // The tests start from the state that a real StartUp leaves behind. If it fails, the ASSERT
  // keeps the test body from running.
  void SetUp() override {
    ShellFixture::SetUp();
    writeHostFile("ZELM", "");
    ASSERT_TRUE(StartUp(*shell, {}));
  }
  // Runs the main loop with the keys given; returns the exit code.
  int runMainLoop() {
    // Cleared first, since a flag still set would end the loop before its first pass. The queued
    // keys must contain a way to quit, as nothing else ends the loop.
    shell->QuitRequested = false;
    while (!shell->QuitRequested) MainScreen(*shell);
    return shell->exitCode;
  }
  // Screen rows joined with "|", as an action saw them. Still empty means that the action never
  // ran.
  std::string snapshot;
};

TEST_F(MainScreenTest, DrawsDateBannerMemoryAndHints) {
  console.setTime(LocalTime{1992, 12, 25, 5, 10, 0, 0, 0});
  // The figure is written before the main band takes its share of the heap.
  std::string figure = std::to_string(shell->heap.freeBytes() / 1024 + 127) + "K Free Memory ";
  console.pushAction([&] { snapshot = console.rowText(1) + "|" + console.rowText(25); });
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEsc);
  runMainLoop();
  ASSERT_FALSE(snapshot.empty());
  EXPECT_EQ(snapshot.substr(0, 18), "Friday 25-12-1992 ");
  EXPECT_EQ(snapshot.substr(23, std::string(kBanner).size()), kBanner);
  // Row 1 fills offsets 0 to 79 and the "|" stands at 80, so row 25 begins at 81.
  std::string bottom = snapshot.substr(81);
  EXPECT_EQ(bottom.substr(1, figure.size()), figure);
  EXPECT_EQ(bottom.substr(29, 29), "\x20\x18\x19\xC4\x10\x11\xC4 = Move; \x11\xC4\xD9 = Select ");
}

TEST_F(MainScreenTest, DateLineUsesDayMonthYear) {
  // The fourth number is the day of the week, counted from Sunday as 0, so 1 is Monday and 6 is
  // Saturday. Day and month are filled up to two digits, and a year of five digits is not cut.
  struct Case {
    LocalTime time;
    const char* line;
  } cases[] = {{{1993, 3, 1, 1}, "Monday 01-03-1993"},
               {{2000, 1, 9, 0}, "Sunday 09-01-2000"},
               {{12345, 11, 30, 6}, "Saturday 30-11-12345"}};
  for (const Case& c : cases) {
    console.setTime(c.time);
    EXPECT_EQ(DateLine(*shell), c.line);
  }
}

TEST_F(MainScreenTest, EscTwiceQuitsWithExitCodeOneInTheStartDirectory) {
  // Starts somewhere other than the start directory, so that ending in D:\SUB must come from
  // quitting.
  EXPECT_EQ(shell->dos.changeDirectory("D:\\"), dos::Error::kOk);
  std::filesystem::create_directories(root + "/sub");
  shell->StartDirectory = "D:\\SUB";
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEsc);
  EXPECT_EQ(runMainLoop(), 1);
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\SUB");
  EXPECT_TRUE(console.exhausted());
}

TEST_F(MainScreenTest, QuitEndsWithZeroWhenTheStartDirectoryIsGone) {
  // No such directory exists. The failed change must not keep the shell from ending.
  shell->StartDirectory = "D:\\VANISHED";
  console.pushKey(keys::Char('q'));
  EXPECT_EQ(runMainLoop(), 0);
}

TEST_F(MainScreenTest, MenuBandAndDropDownStandWhereExpected) {
  console.pushAction([&] {
    snapshot = console.rowText(3) + "|" + console.rowText(8) + "|" + console.rowText(10);
  });
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEsc);
  runMainLoop();
  // Band: columns 4 to 77 on row 3.
  EXPECT_EQ(static_cast<unsigned char>(snapshot[3]), 0xDA);
  EXPECT_EQ(static_cast<unsigned char>(snapshot[76]), 0xBF);
  // Three rows of 80 with a "|" between them: row 8 begins at 81 and row 10 at 162. Offsets count
  // from 0, so offset 24 is column 25.
  std::string row8 = snapshot.substr(81, 80);
  EXPECT_EQ(row8.substr(24, 22), "  Zelmmenu Main Menu  ");
  EXPECT_EQ(row8.substr(49, 17), "Special Functions");
  std::string row10 = snapshot.substr(162, 80);
  EXPECT_EQ(static_cast<unsigned char>(row10[22]), 0x10);  // the highlighted first pick
}

TEST_F(MainScreenTest, EveryPassClosesTheBandItOpenedAndGivesBackItsHeap) {
  // Blank, then Help (its error box), then Esc Esc: while the menu is open the
  // stack holds only the band, and the heap is where it was on the first pass.
  int depth = -1;
  std::size_t firstFree = 0, secondFree = 0, thirdFree = 0;
  // Measured with the menu open for the first time. The later passes must find the same amount,
  // since a pass that kept some of it would shrink the heap a little more each time round.
  console.pushAction([&] { firstFree = shell->heap.freeBytes(); });
  console.pushKey(keys::Char('b'));
  console.pushKey(keys::Char(' '));  // ends the blanker; the key stays for the menu...
  console.pushAction([&] {
    depth = shell->windows.count();
    secondFree = shell->heap.freeBytes();
  });
  console.pushKey(keys::Char('h'));  // no ZAVIVOZ.COM: the error box
  console.pushKey(keys::kEnter);
  console.pushAction([&] { thirdFree = shell->heap.freeBytes(); });
  console.pushKey(keys::kEsc);
  console.pushKey(keys::kEsc);
  EXPECT_EQ(runMainLoop(), 1);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(secondFree, firstFree);
  EXPECT_EQ(thirdFree, firstFree);
}

TEST_F(MainScreenTest, EveryLineOfTheMenuNamesItsOwnFunction) {
  using enum MenuFunction;
  using namespace keys;
  struct Case {
    std::vector<BiosKey> keys;
    MenuFunction function;
  };
  // Hot letters pick in the open drop-down; Right opens Special Functions.
  const Case cases[] = {
      {{kEsc, kEsc}, kNone},
      {{Char('r')}, kRunItem},
      {{Char('s')}, kSetupItems},
      {{Char('e')}, kEditItem},
      {{Char('d')}, kDeleteItem},
      {{Char('b')}, kBlankScreen},
      {{Char('h')}, kHelp},
      {{Char('q')}, kQuit},
      {{kRight, Char('r')}, kRunLink},
      {{kRight, Char('s')}, kSetupLink},
      {{kRight, Char('e')}, kEditLink},
      {{kRight, Char('d')}, kDeleteLink},
      {{kRight, Char('w')}, kDosWindow},
      {{kRight, Char('f')}, kFiler},
      {{kRight, Char('c')}, kChangeConfiguration},
      {{kRight, Char('h')}, kHelp},
      {{kRight, Char('q')}, kQuit},
  };
  for (const Case& c : cases) {
    for (BiosKey k : c.keys) console.pushKey(k);
    EXPECT_EQ(MainMenu(*shell), c.function) << "case ending " << int(c.keys.back().ch);
    // A letter picks at once, without Enter. A key left over would also go to the next case and
    // spoil its result.
    EXPECT_TRUE(console.exhausted());
  }
  EXPECT_EQ(MenuFunctionAt(3, 1), kNone);
  EXPECT_EQ(MenuFunctionAt(1, 8), kNone);
}
