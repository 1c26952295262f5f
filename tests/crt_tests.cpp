/*
 * Drives Crt against a scripted console and inspects the resulting cells, cursor and keys. Console
 * lookups take the row first and count from 1 across the whole screen, while the cursor position
 * is relative to the current window.
 */
#include <gtest/gtest.h>

#include "platform/scripted_console.hpp"
#include "platform/toolkit/crt.hpp"

TEST(Crt, WriteWrapsAndScrollsInsideTheWindow) {
  ScriptedConsole console;
  Crt crt(console);
  // The corners are inclusive: columns 10 to 14 and rows 5 to 6.
  crt.setWindow(10, 5, 14, 6);  // 5 x 2
  crt.setTextAttr(0x1E);
  crt.write("abcdefghijklm");
  // Two full lines scrolled once: "fghij" moved up, "klm" below it.
  EXPECT_EQ(console.text(5, 10, 5), "fghij");
  EXPECT_EQ(console.text(6, 10, 5), "klm  ");
  EXPECT_EQ(console.cell(6, 10).attr, 0x1E);
  EXPECT_EQ(console.text(5, 9, 1), " ");  // nothing outside the window
  // After "klm" the cursor stands in window column 4 of row 2, which is screen column 13 of row 6.
  EXPECT_EQ(crt.whereX(), 4);
  EXPECT_EQ(crt.whereY(), 2);
}

TEST(Crt, FastWriteClipsAtTheLastColumnAndKeepsTheCursor) {
  ScriptedConsole console;
  Crt crt(console);
  crt.gotoXY(3, 3);
  // "X" and "Y" fill columns 79 and 80; "Z" would fall in column 81 and is dropped.
  crt.fastWrite("XYZ", 1, 79, 0x70);
  EXPECT_EQ(console.text(1, 79, 2), "XY");
  EXPECT_EQ(console.cell(1, 80).attr, 0x70);
  EXPECT_EQ(crt.whereX(), 3);
}

TEST(Crt, SavedRectangleComesBackAfterOverwriting) {
  ScriptedConsole console;
  Crt crt(console);
  crt.fastWrite("hello", 2, 2, 0x07);
  WindowRect r{1, 1, 10, 3};
  auto saved = crt.saveRect(r);
  crt.drawFrame(r, kDoubleFrame, 0x0F);
  EXPECT_EQ(console.cell(1, 1).ch, 0xC9);
  EXPECT_EQ(console.cell(3, 10).ch, 0xBC);
  crt.restoreRect(r, saved);
  EXPECT_EQ(console.text(2, 2, 5), "hello");
  EXPECT_EQ(console.cell(1, 1).ch, ' ');
}

TEST(Crt, ColoursKeepTheOtherHalfOfTheAttribute) {
  ScriptedConsole console;
  Crt crt(console);
  crt.setTextAttr(0x4F);
  crt.textColor(14);
  // Colour 14 replaces the low four bits, so 0x4F becomes 0x4E; background 1 then replaces the
  // high part, giving 0x1E.
  EXPECT_EQ(crt.textAttr(), 0x4E);
  crt.textBackground(1);
  EXPECT_EQ(crt.textAttr(), 0x1E);
}

TEST(Crt, MouseButtonsReadAsKeys) {
  ScriptedConsole console;
  console.setMousePresent(true);
  Crt crt(console);
  console.pushMousePress(0);
  // The release yields no key of its own, so the second read returns Esc for button 1.
  console.pushMouseRelease(0);
  console.pushMousePress(1);
  EXPECT_EQ(crt.readKeyOrButton(), keys::kEnter);
  EXPECT_EQ(crt.readKeyOrButton(), keys::kEsc);
}
