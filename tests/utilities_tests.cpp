#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mainmenu/framed_window.hpp"
#include "support/fixtures.hpp"
#include "utilities/utilities.hpp"

class UtilitiesTest : public ShellFixture {
 protected:
  // DosWindow and ScreenBlanker begin by closing a framed window, so one must be open. The
  // launchers close none, and their tests empty the window stack instead.
  void SetUp() override {
    ShellFixture::SetUp();
    // The main band that the main menu leaves open for these functions.
    OpenFramedWindow(*shell, 4, 3, 77, 5, "", 79, 7, 1);
  }
  // The permissions call gives the script its execute bit, which a newly written file lacks.
  void writeScript(const std::string& name, const std::string& body) {
    writeHostFile(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(hostFile(name), std::filesystem::perms::owner_all);
  }
};

TEST_F(UtilitiesTest, BlankerShowsTheClockInFortyColumnsAndLeavesTheKey) {
  console.setTime(LocalTime{1993, 3, 1, 1, 13, 5, 9, 0});
  std::string line, clock;
  // 99 is neither mode the blanker sets, so the check also fails if the action never runs.
  std::uint16_t mode = 99;
  console.pushAction([&] {
    line = console.text(8, 1, 39);
    clock = console.text(12, 16, 8);
    mode = console.video().mode;
  });
  console.pushKey(keys::Char('x'));
  ScreenBlanker(*shell);
  EXPECT_EQ(line, " Press Space Bar to Restore the Screen ");
  EXPECT_EQ(clock, "13:05:09");
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(console.video().mode, 3);
  EXPECT_EQ(shell->windows.count(), 0);
  ASSERT_TRUE(console.keyWaiting());  // the key was not read
  EXPECT_EQ(console.readKey(), keys::Char('x'));
}

TEST_F(UtilitiesTest, BlankerOnMonochromeUsesModeZeroAndAttributeSeven) {
  // Driver 7 has to yield one of the two monochrome adapter names the blanker compares with; any
  // other name would give mode 1 and attribute 8.
  machine->adapterDriver = 7;
  Cell c;
  std::uint16_t mode = 99;
  console.pushAction([&] {
    c = console.cell(8, 2);
    mode = console.video().mode;
  });
  console.pushKey(keys::kSpace);
  ScreenBlanker(*shell);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(c.attr, 7);
}

TEST_F(UtilitiesTest, HelpViewerMissingShowsTheBoxOnTheDesktop) {
  std::string row, desktop;
  console.pushAction([&] {
    row = console.rowText(12);
    desktop = console.text(3, 1, 3);
  });
  console.pushKey(keys::kEnter);
  shell->windows.windows.clear();
  HelpViewerLaunch(*shell);
  EXPECT_NE(row.find("  I am unable to find ZAVIVOZ.COM  "), std::string::npos);
  // The launcher clears the screen before it searches, so this shading shows that the desktop was
  // painted again behind the box.
  EXPECT_EQ(desktop, "\xB0\xB0\xB0");
}

TEST_F(UtilitiesTest, HelpViewerRunsDirectlyWithAnEmptyTail) {
  // $# is the number of arguments, so [0] means that the program got none at all, not even an
  // empty one.
  writeScript("ZAVIVOZ", "echo \"[$#]\" > \"" + root + "/args\"");
  shell->windows.windows.clear();
  HelpViewerLaunch(*shell);
  EXPECT_EQ(readHostFile("args"), "[0]\n");
  EXPECT_EQ(console.suspendCount(), 1);
}

TEST_F(UtilitiesTest, FilerGetsTheAccessCodeWithoutABlank) {
  // The quotes around $1 keep any blank inside the argument, so a stray one would spoil the
  // comparison below.
  writeScript("DIRVIEW", "echo \"$1\" > \"" + root + "/args\"");
  std::string during;
  shell->windows.windows.clear();
  FilerLaunch(*shell);
  EXPECT_EQ(readHostFile("args"), shell->FilerAccessCode + "\n");
  // The launcher writes this text again after the program ends, so it must still be there on
  // return.
  EXPECT_EQ(console.text(12, 30, 17), " Please Wait ... ");
}

TEST_F(UtilitiesTest, FilerMissingShowsItsBox) {
  std::string row;
  console.pushAction([&] { row = console.rowText(12); });
  console.pushKey(keys::kEnter);
  shell->windows.windows.clear();
  FilerLaunch(*shell);
  EXPECT_NE(row.find(" I am quite unable to locate DIRVIEW.EXE "), std::string::npos);
}

TEST_F(UtilitiesTest, DosWindowRunsCommandsKeepsTheirDirectoryAndEndsAtHome) {
  std::filesystem::create_directories(root + "/sub");
  std::string prompt1, prompt2;
  console.pushAction([&] { prompt1 = console.text(15, 7, 4); });
  console.pushText("cd sub; echo hi > made.txt");
  console.pushKey(keys::kEnter);
  console.pushKey(keys::Char('k'));  // the key prompt after the command
  console.pushAction([&] { prompt2 = console.text(15, 7, 7); });
  // Esc leaves the command empty, which is what ends the window and changes back to the home
  // directory.
  console.pushKey(keys::kEsc);
  DosWindow(*shell);
  EXPECT_EQ(prompt1, "D:\\>");
  EXPECT_EQ(prompt2, "D:\\SUB>");
  EXPECT_TRUE(hostExists("sub/made.txt"));
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
  EXPECT_EQ(shell->windows.count(), 0);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(UtilitiesTest, DosWindowEndsInADeepHomeDirectory) {
  // The full name has 3 + 32 + 1 + 40 = 76 characters, counting the drive and the separator.
  std::string first = "a-directory-name-of-thirty-chars", second(40, 'b');
  std::filesystem::create_directories(root + "/" + first + "/" + second);
  ASSERT_TRUE(dos::Ok(shell->dos.changeDirectory("D:\\" + first + "\\" + second)));
  // Must be set before DosWindow is called, because the window copies the home directory once at
  // its start.
  shell->HomeDirectory = shell->dos.currentDirectory();
  ASSERT_GT(shell->HomeDirectory.size(), 70u);
  console.pushText("cd /");
  console.pushKey(keys::kEnter);
  console.pushKey(keys::Char('k'));
  console.pushKey(keys::kEsc);
  DosWindow(*shell);
  EXPECT_EQ(shell->dos.currentDirectory(), shell->HomeDirectory);
}

// The echo of a long command goes on at the start of the next row, as the
// video memory does, instead of losing its end past column 80.
TEST_F(UtilitiesTest, DosWindowEchoOfALongCommandWrapsOnToTheNextRow) {
  std::string command = "true " + std::string(50, '7');  // 55 characters
  std::string row1, row2;
  console.pushText(command);
  console.pushKey(keys::kEnter);
  // Queued between Enter and the key for the prompt, since the echo is lost once that key is read
  // and the desktop is repainted.
  console.pushAction([&] {
    row1 = console.text(1, 30, 51);
    row2 = console.text(2, 1, 6);
  });
  console.pushKey(keys::Char('k'));
  console.pushKey(keys::kEsc);
  DosWindow(*shell);
  EXPECT_EQ(row1, command.substr(0, 51));
  // The first row has room for 80 - 30 + 1 = 51 of the 55 characters, so four are left; the two
  // blanks show that nothing follows them.
  EXPECT_EQ(row2, "7777  ");
}

TEST_F(UtilitiesTest, DosWindowFieldTakesAtMostFiftyFiveCharacters) {
  console.pushText(std::string(60, 'a'));
  console.pushAction([] {});
  std::string field;
  // The 12-character prompt starts in column 7, so the field starts in column 19.
  console.pushAction([&] { field = console.text(12, 19, 60); });
  console.pushKey(keys::kEsc);
  DosWindow(*shell);
  EXPECT_EQ(field.find(std::string(56, 'a')), std::string::npos);
  EXPECT_NE(field.find(std::string(55, 'a')), std::string::npos);
}

// The box that says why a DOS program could not run starts its message with
// a blank, as every box does.
TEST_F(UtilitiesTest, DosWindowSaysWhyADosProgramCannotRunInABoxOfTheHouseStyle) {
  writeHostFile("HELLO.COM", std::string("\xB4\x4C\xCD\x21", 4));
  shell->machine.runner.emulator.program = "";
  std::string row;
  console.pushText("D:\\HELLO.COM");
  console.pushKey(keys::kEnter);
  console.pushAction([&] {
    for (int r = 1; r <= 25 && row.empty(); ++r) {
      if (console.rowText(r).find("DOS programs are off") != std::string::npos)
        row = console.rowText(r);
    }
  });
  console.pushKey(keys::kEnter);     // the box
  console.pushKey(keys::Char('k'));  // the key prompt
  console.pushKey(keys::kEsc);
  DosWindow(*shell);
  EXPECT_NE(row.find("\xB3 DOS programs are off"), std::string::npos) << row;
}
