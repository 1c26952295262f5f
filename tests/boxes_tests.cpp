#include <gtest/gtest.h>

#include "mainmenu/framed_window.hpp"
#include "screen/boxes.hpp"
#include "support/fixtures.hpp"

TEST(BoxGeometry, ColumnsFollowTheLengthAndThePreviousBox) {
  int left = 20;
  BoxColumns first = BoxGeometry(10, left);
  EXPECT_EQ(first.left, 22);
  EXPECT_EQ(first.right, 59);
  BoxColumns second = BoxGeometry(31, left);
  EXPECT_EQ(second.left, 23);
  EXPECT_EQ(second.right, 58);
  struct Case {
    int length, start, left, right;
  } cases[] = {
      {40, 20, 19, 62}, {50, 20, 14, 67}, {32, 20, 23, 58}, {32, 5, 23, 58}, {67, 20, 6, 75}};
  for (const Case& c : cases) {
    int kept = c.start;
    BoxColumns cols = BoxGeometry(c.length, kept);
    EXPECT_EQ(cols.left, c.left) << c.length;
    EXPECT_EQ(cols.right, c.right) << c.length;
    EXPECT_EQ(kept, c.left);
  }
}

class BoxTest : public ShellFixture {};

TEST_F(BoxTest, MessageBoxDrawsCutMessageAndRestoresTheScreen) {
  shell->crt.fastWrite("underneath", 12, 30, 0x07);
  auto before = console.video().cells;
  std::string seen;
  console.pushAction([&] { seen = console.rowText(12); });
  console.pushKey(keys::Char('x'));
  std::string message = " " + std::string(70, 'M');
  MessageBox(*shell, " ERROR ", message);
  // The message stands on the second inside line, cut to 67 characters.
  EXPECT_NE(seen.find(std::string(66, 'M')), std::string::npos);
  EXPECT_EQ(seen.find(std::string(67, 'M')), std::string::npos);
  EXPECT_EQ(console.video().cells, before);
  EXPECT_EQ(shell->windows.count(), 0);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(BoxTest, MessageBoxColoursAndOkButton) {
  Cell corner, title, ok;
  console.pushAction([&] {
    corner = console.cell(10, 22);
    title = console.cell(10, 37);
    ok = console.cell(15, 39);
  });
  console.pushKey(keys::kEnter);
  MessageBox(*shell, " ERROR ", " short ");
  EXPECT_EQ(corner.ch, 0xDA);
  EXPECT_EQ(corner.attr, 76);
  EXPECT_EQ(title.attr, 78);
  // The OK button starts at Left - 1 + (Right - Left) div 2 = 39 for columns 22 to 59.
  EXPECT_EQ(ok.ch, 0xBA);
  EXPECT_EQ(ok.attr, shell->colours.HighlightAttr);
}

TEST_F(BoxTest, ConfirmBoxWaitsForAnAcceptedKeyAndUpperCasesIt) {
  Cell keyCell;
  console.pushKey(keys::kEnter);
  console.pushKey(keys::Char('q'));
  console.pushAction([&] { keyCell = console.cell(14, 31); });
  console.pushKey(keys::Char('y'));
  std::uint8_t key =
      ConfirmBox(*shell, " ATTENTION ", std::string(40, 'm'), " Y/N/Esc : ", KeysOf("\x1BYNyn"));
  EXPECT_EQ(key, 'Y');
  EXPECT_EQ(keyCell.attr, 0x0F);  // read at row 14, column 31
  EXPECT_EQ(shell->confirmBoxLeft, 19);
}

TEST_F(BoxTest, ConfirmBoxWiderThanItsBoxReadsTheKeyOnTheNextRow) {
  // A prompt of 70: the box spans columns 6 to 75 (W = 67), so the key is read
  // at row 15, column Left + (L - W) = 9.
  Cell keyCell;
  console.pushAction([&] { keyCell = console.cell(15, 9); });
  console.pushKey(keys::kEsc);
  EXPECT_EQ(ConfirmBox(*shell, " ATTENTION ", " short ", std::string(70, 'p'), KeysOf("\x1B")), 27);
  EXPECT_EQ(keyCell.ch, ' ');
  EXPECT_EQ(keyCell.attr, 0x0F);
  EXPECT_EQ(shell->confirmBoxLeft, 6);
}

TEST_F(BoxTest, EraseFileReportingIsSilentForMissingFilesAndReportsRefusals) {
  EraseFileReporting(*shell, "D:\\NOTHERE.TXT");
  EXPECT_TRUE(console.exhausted());
  writeHostFile("GONE.TXT", "x");
  // Hidden needs extended attributes; the checks that rely on it ask attributesKept().
  dos::BestEffort(
      shell->dos.setAttributes("D:\\GONE.TXT", dos::attr::kReadOnly | dos::attr::kHidden));
  EraseFileReporting(*shell, "D:\\GONE.TXT");
  EXPECT_FALSE(hostExists("GONE.TXT"));

  writeHostFile("KEPT.TXT", "x");
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kErase ? dos::Error::kAccessDenied : dos::Error::kOk;
  };
  std::string row;
  console.pushAction([&] { row = console.rowText(12); });
  console.pushKey(keys::kEnter);
  EraseFileReporting(*shell, "D:\\KEPT.TXT");
  EXPECT_NE(row.find("Disk Write Error! The disk may be write-protected."), std::string::npos);
  EXPECT_TRUE(hostExists("KEPT.TXT"));
}

TEST_F(BoxTest, FramedWindowTitleIsCutAndCentred) {
  OpenFramedWindow(*shell, 10, 5, 19, 8, "ABCDEFGHIJKLMN", 0x4F, 0x07, 1);
  // Width 10: the title is cut to 8 and starts one column right of the corner.
  EXPECT_EQ(console.text(5, 10, 10),
            "\xDA"
            "ABCDEFGH"
            "\xBF");
  EXPECT_EQ(shell->crt.window().left, 11);
  EXPECT_EQ(shell->crt.window().bottom, 7);
  CloseFramedWindow(*shell);
  CloseFramedWindow(*shell);  // none open: nothing happens
  EXPECT_EQ(console.text(5, 10, 10), std::string(10, ' '));
  EXPECT_EQ(shell->crt.window().right, 80);
}

TEST_F(BoxTest, FramedWindowScopeUndoesWhatItsWindowAskedForWhenTheScopeEnds) {
  console.setMousePresent(true);
  Crt& crt = shell->crt;
  crt.fastWrite("UNDER", 6, 12, 0x07);
  crt.mouse = MouseSwitches{true, true, true, true};
  {
    FramedWindowScope window(*shell, 10, 5, 30, 9, " T ", 0x4F, 0x07, 1);
    crt.clearWindow();
    window.showMouse();
    window.showMouse();  // once is enough: one hide follows
    window.switchOffOnClose({.pickListKeyOrButton = true, .entryKeyOrButton = true});
    EXPECT_EQ(console.mouse().showLevel, 0);
    EXPECT_EQ(shell->windows.count(), 1);
    EXPECT_NE(console.text(6, 12, 5), "UNDER");
  }
  EXPECT_EQ(shell->windows.count(), 0);
  EXPECT_EQ(console.text(6, 12, 5), "UNDER");
  EXPECT_EQ(crt.window().right, 80);
  EXPECT_EQ(console.mouse().showLevel, -1);
  EXPECT_TRUE(crt.mouse.pickListMouse);
  EXPECT_FALSE(crt.mouse.pickListKeyOrButton);
  EXPECT_FALSE(crt.mouse.entryKeyOrButton);
  EXPECT_TRUE(crt.mouse.lineEditKeyOrButton);
}

TEST_F(BoxTest, FramedWindowScopeClosesOnlyItsOwnWindowAndOnlyOnce) {
  console.setMousePresent(true);
  Crt& crt = shell->crt;
  crt.fastWrite("UNDER", 6, 12, 0x07);
  {
    // An explicit close restores the screen at once; the scope's end does nothing more.
    FramedWindowScope window(*shell, 10, 5, 30, 9, "", 0, 0x07, 1);
    window.showMouse();
    window.close();
    EXPECT_EQ(console.text(6, 12, 5), "UNDER");
    EXPECT_EQ(console.mouse().showLevel, -1);
    OpenFramedWindow(*shell, 1, 1, 40, 12, "", 0, 0x07, 2);
  }
  EXPECT_EQ(shell->windows.count(), 1);
  CloseFramedWindow(*shell);
  EXPECT_EQ(console.mouse().showLevel, -1);
  {
    // Another screen closes the window and opens its own in the same place on
    // the stack: that one is not the scope's to close.
    FramedWindowScope window(*shell, 10, 5, 30, 9, "", 0, 0x07, 1);
    CloseFramedWindow(*shell);
    OpenFramedWindow(*shell, 1, 1, 40, 12, "", 0, 0x07, 2);
  }
  EXPECT_EQ(shell->windows.count(), 1);
  CloseFramedWindow(*shell);
  {
    // Left open: the window stays, and the pointer shown for it stays shown.
    FramedWindowScope window(*shell, 10, 5, 30, 9, "", 0, 0x07, 1);
    window.showMouse();
    window.leaveOpen();
  }
  EXPECT_EQ(shell->windows.count(), 1);
  EXPECT_EQ(console.mouse().showLevel, 0);
  CloseFramedWindow(*shell);
  EXPECT_EQ(console.text(6, 12, 5), "UNDER");
}

TEST_F(BoxTest, ShadowedWindowScopeOpensTheShadowFirstAndClosesItLast) {
  Crt& crt = shell->crt;
  crt.fillRect(WindowRect{1, 1, 80, 25}, Cell{'.', 0x07});
  {
    ShadowedWindowScope box(*shell, 20, 10, 61, 14, " Box ", 0x4E, 0x4C);
    EXPECT_EQ(shell->windows.count(), 2);
    // The shadow shows right of and below the box, in black.
    EXPECT_EQ(console.video().at(15, 63).attr, 0);
    EXPECT_EQ(console.video().at(11, 63).attr, 0);
    EXPECT_EQ(console.video().at(10, 62).ch, '.');
    EXPECT_EQ(console.video().at(10, 20).ch, 0xDA);
    EXPECT_EQ(crt.window().left, 21);
    EXPECT_EQ(crt.window().bottom, 13);
  }
  EXPECT_EQ(shell->windows.count(), 0);
  for (int row = 9; row <= 16; ++row) EXPECT_EQ(console.text(row, 18, 48), std::string(48, '.'));
}
