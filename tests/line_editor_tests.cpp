/*
 * Runs the line editor (ReadLine) and the single-key prompt (ReadKeyPrompt) against a scripted
 * console. Keys, mouse events and snapshots are queued before the call and taken in that order, so
 * a snapshot's place in the queue decides which screen `seen` holds. ReadLine returns true when
 * the edit was abandoned, and in that case the text stays as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted_console.hpp"
#include "platform/toolkit/crt.hpp"
#include "platform/toolkit/widgets.hpp"
#include "support/toolkit_fixture.hpp"

namespace {

// In order: the prompt, the field, and control characters shown inside the field.
constexpr LineEditAttrs kDosWindowAttrs{11, 112, 79};

class LineEditorTest : public ToolkitFixture {
 protected:
  // Reads the DOS window's command line at row 12, column 7.
  bool readCommand(std::string& text, int maxLength = 55, bool hidden = false) {
    // The prompt is 12 characters wide, so the field starts at column 7 + 12 = 19, and 55 cells
    // reach column 73.
    return ReadLine(crt, " COMMAND:\\> ", 12, 7, maxLength, kDosWindowAttrs, hidden, text);
  }
};

TEST_F(LineEditorTest, ShowsPromptAndTextAndReturnsTheEditedLine) {
  std::string text = "dir";
  // Queued ahead of the typing, so `seen` shows only "dir" and the cursor stands at 19 + 3 = 22.
  snapshot();
  console.pushText(" /w");
  console.pushKey(keys::kEnter);
  EXPECT_FALSE(readCommand(text));
  EXPECT_EQ(text, "dir /w");

  EXPECT_EQ(console.text(12, 7, 12), " COMMAND:\\> ");
  EXPECT_EQ(seen.at(12, 7).attr, 11);
  EXPECT_EQ(seen.at(12, 19).ch, 'd');
  EXPECT_EQ(seen.at(12, 19).attr, 112);
  EXPECT_EQ(seen.at(12, 73).attr, 112);  // the field's 55th cell
  EXPECT_EQ(seen.at(12, 74).attr, 0x07);
  EXPECT_EQ(seen.cursorRow, 12);
  EXPECT_EQ(seen.cursorCol, 22);  // after the initial text
}

TEST_F(LineEditorTest, EditingKeys) {
  struct Case {
    std::string initial;
    std::vector<BiosKey> keys;
    std::string expected;
  };
  using namespace keys;
  // The cursor starts behind the initial text, and typing inserts until Ins switches to
  // overwriting. With a limit of 5, the sixth character of the last case is dropped.
  const Case cases[] = {
      {"abc", {kBackspace}, "ab"},
      {"abc", {kHome, kDel}, "bc"},
      {"abc", {kLeft, Char('x')}, "abxc"},
      {"abc", {kHome, kRight, Char('x')}, "axbc"},
      {"abc", {kHome, kEnd, Char('x')}, "abcx"},
      {"abc", {kHome, kIns, Char('x')}, "xbc"},
      {"abc", {kHome, kBackspace, kEnd, kDel}, "abc"},  // nothing to delete there
      {"", {Char('a'), Char('b'), Char('c'), Char('d'), Char('e'), Char('f')}, "abcde"},
  };
  for (const Case& c : cases) {
    std::string text = c.initial;
    for (BiosKey k : c.keys) console.pushKey(k);
    console.pushKey(kEnter);
    EXPECT_FALSE(readCommand(text, 5));
    EXPECT_EQ(text, c.expected) << c.initial;
  }
}

TEST_F(LineEditorTest, EscAbandonsAndLeavesTheTextUnchanged) {
  for (BiosKey k : {keys::kEsc, keys::kCtrlBreak}) {
    std::string text = "keep";
    console.pushText("xyz");
    console.pushKey(k);
    EXPECT_TRUE(readCommand(text));
    EXPECT_EQ(text, "keep");
  }
}

TEST_F(LineEditorTest, HiddenModeShowsEmptyCellsForTypedCharacters) {
  std::string text;
  console.pushText("se");
  snapshot();
  console.pushKey(keys::kEnter);
  EXPECT_FALSE(ReadLine(crt, "", 12, 21, 39, LineEditAttrs{0x0F, 0x0F, 0x0F}, true, text));
  EXPECT_EQ(text, "se");
  // The empty prompt puts the field at column 21 itself, and 39 cells end at column 59. Typed
  // positions hold character 0 and unused ones a blank, so the two can be told apart here.
  EXPECT_EQ(seen.at(12, 21).ch, 0);
  EXPECT_EQ(seen.at(12, 22).ch, 0);
  EXPECT_EQ(seen.at(12, 23).ch, ' ');
  EXPECT_EQ(seen.at(12, 59).ch, ' ');
  EXPECT_EQ(seen.at(12, 21).attr, 0x0F);
  EXPECT_EQ(seen.at(12, 59).attr, 0x0F);
}

TEST_F(LineEditorTest, ControlCharactersShowInTheirOwnAttribute) {
  // Split in two because "\x01b" would be read as the single escape 0x1B.
  std::string text =
      "a\x01"
      "b";
  snapshot();
  console.pushKey(keys::kEnter);
  EXPECT_FALSE(readCommand(text));
  // Character 1 shows as the letter 64 places above it, 'A', and only its attribute sets it apart.
  EXPECT_EQ(seen.at(12, 20).ch, 'A');
  EXPECT_EQ(seen.at(12, 20).attr, 79);
  EXPECT_EQ(seen.at(12, 21).attr, 112);
  EXPECT_EQ(text,
            "a\x01"
            "b");
}

TEST_F(LineEditorTest, ButtonsAreEnterAndEscOnlyWithTheKeyOrButtonSwitch) {
  console.setMousePresent(true);
  std::string text = "x";
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  console.pushText("y");
  console.pushKey(keys::kEnter);
  EXPECT_FALSE(readCommand(text));
  EXPECT_EQ(text, "xy");

  crt.mouse.lineEditKeyOrButton = true;
  // The press alone counts as Enter; its release reaches the next call, which must pass over it.
  console.pushMousePress(0);
  EXPECT_FALSE(readCommand(text));
  console.pushMouseRelease(0);
  console.pushText("z");
  console.pushMousePress(1);
  EXPECT_TRUE(readCommand(text));
  EXPECT_EQ(text, "xy");
}

TEST_F(LineEditorTest, ReadKeyTakesOnlyAcceptedKeysAndUpperCasesThem) {
  snapshot();
  console.pushKey(keys::kEnter);
  console.pushKey(keys::Char('q'));
  console.pushKey(keys::Char('y'));
  EXPECT_EQ(ReadKeyPrompt(crt, " Y/N/Esc : ", 14, 20, 0x4F, KeysOf("\x1BYN")), 'Y');
  EXPECT_TRUE(console.exhausted());
  EXPECT_EQ(seen.at(14, 20).attr, 0x4F);
  EXPECT_EQ(seen.at(14, 31).ch, ' ');
  EXPECT_EQ(seen.at(14, 31).attr, 0x0F);  // the key is read on a white-on-black blank
  EXPECT_EQ(seen.cursorRow, 14);
  EXPECT_EQ(seen.cursorCol, 31);

  console.pushKey(keys::kF1);
  console.pushKey(keys::kEsc);
  EXPECT_EQ(ReadKeyPrompt(crt, "", 14, 31, 0x0F, KeysOf("\x1B\x0D")), 27);
  // Up has no character of its own, so the prompt accepts it but returns 0.
  console.pushKey(keys::kUp);
  EXPECT_EQ(ReadKeyPrompt(crt, " Press any Key ", 25, 20, 0x4F, AllKeys()), 0);
}

TEST_F(LineEditorTest, ReadKeyTakesButtonsOnlyWhereTheirKeysAreAccepted) {
  console.setMousePresent(true);
  crt.mouse.lineEditKeyOrButton = true;
  console.pushMousePress(1);  // Esc, not accepted
  console.pushMouseRelease(1);
  console.pushMousePress(0);  // Enter
  EXPECT_EQ(ReadKeyPrompt(crt, "", 14, 31, 0x0F, KeysOf("\x0DYN")), 13);
  console.pushMouseRelease(0);

  // Both buttons together read as F1, character 0.
  console.pushMousePress(0);
  console.pushMousePress(1);
  // A std::string made from the literal "\0" would be empty, hence the count of one.
  EXPECT_EQ(ReadKeyPrompt(crt, "", 14, 31, 0x0F, KeysOf(std::string(1, '\0'))), 0);
  console.pushMouseRelease(0);
  console.pushMouseRelease(1);

  crt.mouse.lineEditKeyOrButton = false;
  console.pushMousePress(0);
  console.pushKey(keys::Char('n'));
  EXPECT_EQ(ReadKeyPrompt(crt, "", 14, 31, 0x0F, KeysOf("\x0DYN")), 'N');
}

}  // namespace
