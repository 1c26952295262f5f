/*
 * Drives a text entry form with scripted keystrokes and mouse events, then checks the stored
 * values, the exit code and the cells drawn. Input has to be queued before the form's edit() is
 * called, because that call consumes the queue until a key or button ends the screen. Fields are
 * bound to strings and numbers owned by the test, so a test sets these first, runs the form and
 * reads the results back from the same variables. Actions queued between keys look at the screen
 * while the form is still up. The list of extra finish keys belongs to the shared crt object
 * rather than to a form, so the fixture saves and restores it around a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pstring.hpp"
#include "platform/scripted_console.hpp"
#include "platform/toolkit/crt.hpp"
#include "platform/toolkit/widgets.hpp"
#include "support/toolkit_fixture.hpp"

namespace {

// Three text fields as the item maker lays them out (prompts at column 15,
// fields at column 33), over a record's strings.
class EntryScreenTest : public ToolkitFixture {
 protected:
  // Each test starts without added finish keys.
  void SetUp() override {
    savedFinishKeys = crt.entryFinishKeys;
    crt.entryFinishKeys.clear();
  }
  void TearDown() override { crt.entryFinishKeys = savedFinishKeys; }

  void addFields(EntryScreen& form, bool hiddenThird = false) {
    // In order: prompts, fields at rest, the field being edited, and control characters. The
    // drawing test checks these as 14, 0x70, 0x20 and 0x0B.
    form.setAttrs(EntryAttrs{14, 0x70, 0x20, 0x0B});
    // The picture sets both the width and what is accepted: eight "!" give eight columns and turn
    // a-z to upper case, while "X" takes a character as typed.
    form.addText("Menu Item Title    ", 12, 15, "!!!!!!!!", 12, 33, PStringRef(title));
    form.addText("Parameters         ", 13, 15, "XXXXXXXXXX", 13, 33, PStringRef(params));
    form.addText("Password           ", 14, 15, "XXXXXXXXXXXXXXXXXXXX", 14, 33,
                 PStringRef(password), hiddenThird);
  }

  // Edits the three fields with the keys pushed so far.
  EntryExit edit(bool autoAdvance = false) {
    // The form is new on every call but the bound strings are not, so a second call starts from
    // the text the first one left.
    EntryScreen form(crt);
    addFields(form);
    form.setAutoAdvance(autoAdvance);
    EntryExit exit = form.edit();
    // Keys left in the queue mean that the form ended earlier than the test intended, and they
    // would otherwise run into the next edit.
    EXPECT_TRUE(console.exhausted());
    return exit;
  }

  PString<8> title;
  // Holds 35 characters although its picture shows only 10, which makes room for the test of a
  // value wider than its field.
  PString<35> params;
  PString<20> password;
  std::vector<BiosKey> savedFinishKeys;
};

TEST_F(EntryScreenTest, DrawsPromptsFieldsTheCurrentFieldAndHiddenText) {
  title.assign("GAMES");
  params.assign("a\x01z");
  password.assign("secret");
  // Comes ahead of Esc because the checks on seen need the screen while the first field is still
  // being edited; once edit() returns, that field is back to 0x70.
  snapshot();
  console.pushKey(keys::kEsc);
  EntryScreen form(crt);
  addFields(form, true);
  EXPECT_EQ(form.edit(), EntryExit::kAbandon);

  EXPECT_EQ(seenText(12, 15, 18), "Menu Item Title   ");
  EXPECT_EQ(seen.at(12, 15).attr, 14);
  EXPECT_EQ(seenText(12, 33, 8), "GAMES   ");
  EXPECT_EQ(seen.at(12, 33).attr, 0x20);  // the field being edited
  // Eight columns from 33 end at 33 + 8 - 1 = 40, so 40 is the last cell of the field and 41 is
  // already outside it.
  EXPECT_EQ(seen.at(12, 40).attr, 0x20);
  EXPECT_EQ(seen.at(12, 41).attr, 0x07);  // past the field
  EXPECT_EQ(seen.at(13, 33).attr, 0x70);
  EXPECT_EQ(seen.at(13, 34).ch, 'A');  // Ctrl+A in the control attribute
  EXPECT_EQ(seen.at(13, 34).attr, 0x0B);
  EXPECT_EQ(seen.at(13, 35).attr, 0x70);
  // The six letters of "secret" show as six stars and the rest of the field stays blank. Only the
  // drawing is masked: the bound string is checked unchanged below.
  EXPECT_EQ(seenText(14, 33, 8), "******  ");
  EXPECT_EQ(seen.cursorRow, 12);
  EXPECT_EQ(seen.cursorCol, 33);
  // After the screen ends no field shows as being edited.
  EXPECT_EQ(console.cell(12, 33).attr, 0x70);
  EXPECT_EQ(password.str(), "secret");
}

TEST_F(EntryScreenTest, FirstKeyReplacesTheFieldAndLaterKeysEditIt) {
  struct Case {
    std::string initial;
    std::vector<BiosKey> keys;
    std::string expected;
  };
  using namespace keys;
  // In the Ins case Home puts the cursor on A, and x and y then overwrite A and B, giving XYCD.
  // The ABZCD case further down inserts again, so overtype does not carry over to the next form.
  // There End stands after D, two Lefts go back between B and C, and z lands at that point.
  const Case cases[] = {
      {"OLDNAME", {Char('n'), Char('e'), Char('w')}, "NEW"},  // replaces; "!" turns to upper case
      {"ABC", {kEnd, Char('d')}, "ABCD"},                     // a move first: the key is inserted
      {"ABC", {kHome, Char('x')}, "XABC"},                    // insert is the default
      {"ABCD", {kHome, kIns, Char('x'), Char('y')}, "XYCD"},  // Ins: overtype
      {"ABCD", {kEnd, kBackspace}, "ABC"},                    //
      {"ABCD", {kHome, kDel}, "BCD"},                         //
      {"ABCD", {kEnd, kLeft, kLeft, Char('z')}, "ABZCD"},     //
      {"ABCD", {kHome, kRight, Char('z')}, "AZBCD"},          //
      {"ABCD", {Ctrl('y')}, ""},                              // Ctrl+Y empties the field
      {"ABCD", {Ctrl('y'), Char('q')}, "Q"},                  //
      {"",
       {Char('a'), Char(0x82), Char('1'), Char('b')},
       "A\x82"
       "1B"},  // only a-z change case
      {"",
       {Char('a'), Char('b'), Char('c'), Char('d'), Char('e'), Char('f'), Char('g'), Char('h'),
        Char('i')},
       "ABCDEFGH"},  // at most the picture's length
  };
  for (const Case& c : cases) {
    title.assign(c.initial);
    for (BiosKey k : c.keys) console.pushKey(k);
    console.pushKey(kCtrlEnter);
    EXPECT_EQ(edit(), EntryExit::kFinish);
    EXPECT_EQ(title.str(), c.expected) << c.initial;
  }
}

TEST_F(EntryScreenTest, AnyCharacterPictureKeepsCaseAndDigitPictureTakesOnlyDigits) {
  PString<3> digits;
  console.pushKey(keys::kDown);
  console.pushText("MiXed");
  // Two moves: past the password field, then on to the digits field, which is added as the fourth.
  console.pushKey(keys::kDown);
  console.pushKey(keys::kDown);
  // The "a" is dropped without ending the entry, so the 2 after it still arrives and the result is
  // "12".
  console.pushText("1a2");
  console.pushKey(keys::kCtrlEnter);
  EntryScreen form(crt);
  addFields(form);
  form.addText("Digits ", 15, 15, "999", 15, 33, PStringRef(digits));
  EXPECT_EQ(form.edit(), EntryExit::kFinish);
  EXPECT_EQ(params.str(), "MiXed");
  EXPECT_EQ(digits.str(), "12");
}

TEST_F(EntryScreenTest, FieldsAreLeftWithEnterTabAndArrowsAndWrapAround) {
  struct Case {
    std::vector<BiosKey> keys;
    // Counted from 1, so the index into expected is one less.
    int field;  // which field receives the typed q
  };
  using namespace keys;
  const Case cases[] = {
      {{kEnter}, 2},
      {{kTab}, 2},
      {{kDown}, 2},
      {{kEnter, kEnter}, 3},
      {{kEnter, kTab, kDown}, 1},  // from the last field on to the first
      {{kUp}, 3},
      {{kShiftTab}, 3},
      {{kDown, kShiftTab}, 1},
  };
  for (const Case& c : cases) {
    title.assign("T");
    params.assign("P");
    password.assign("W");
    for (BiosKey k : c.keys) console.pushKey(k);
    console.pushText("q");
    console.pushKey(kCtrlEnter);
    EXPECT_EQ(edit(), EntryExit::kFinish);
    std::string expected[3] = {"T", "P", "W"};
    // The typed q is the first key in the field it reaches, so it replaces the old letter instead
    // of joining it. Only the first field's picture changes case. For {kEnter} the joined result
    // is "TqW", which also shows that the other two fields kept their values.
    expected[c.field - 1] = std::string(1, c.field == 1 ? 'Q' : 'q');
    EXPECT_EQ(title.str() + params.str() + password.str(), expected[0] + expected[1] + expected[2])
        << c.field;
  }
}

// Only the ends are trimmed: "  a b  " becomes "A B" with its inner blank kept. Finishing counts
// as leaving the field, so " x " is trimmed by Ctrl+Enter too.
TEST_F(EntryScreenTest, BlanksAtBothEndsAreTrimmedWhenAFieldIsLeft) {
  console.pushText("  a b  ");
  console.pushKey(keys::kEnter);
  console.pushText(" x ");
  console.pushKey(keys::kCtrlEnter);
  EXPECT_EQ(edit(), EntryExit::kFinish);
  EXPECT_EQ(title.str(), "A B");
  EXPECT_EQ(params.str(), "x");
}

// Abandoning does not bring the old value back. The bound string holds what was typed, already in
// upper case, so a caller that needs the earlier text has to keep its own copy.
TEST_F(EntryScreenTest, AbandonKeepsTheTextAsTypedWithoutTrimming) {
  console.pushText(" x ");
  console.pushKey(keys::kEsc);
  EXPECT_EQ(edit(), EntryExit::kAbandon);
  EXPECT_EQ(title.str(), " X ");
}

TEST_F(EntryScreenTest, ValueGoesBackWithoutTouchingTheBytesPastItsLength) {
  title.assign("ABCDEFGH");
  console.pushText("xy");
  console.pushKey(keys::kCtrlEnter);
  EXPECT_EQ(edit(), EntryExit::kFinish);
  EXPECT_EQ(title.length, 2);
  // Reads all eight bytes, beyond the new length of 2: X and Y replace A and B, and CDEFGH is
  // still there from the old value.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title.chars), 8), "XYCDEFGH");
}

// A value wider than its field (read from a file) is kept whole while the
// user only moves through it; an edit keeps what the field shows.
TEST_F(EntryScreenTest, AValueWiderThanItsFieldIsKeptWholeUnlessEdited) {
  // 35 characters, the full capacity of params, of which the field shows the first ten, A to J. In
  // the last case End stands after J and Backspace removes it, leaving "ABCDEFGHI"; the 25
  // characters out of view are dropped because the field was edited.
  const std::string wide =
      "ABCDEFGHIJ"
      "KLMNOPQRST"
      "UVWXYZ0123"
      "45678";
  struct Case {
    std::vector<BiosKey> keys;
    std::string params;
  };
  for (const Case& c :
       {Case{{keys::kEnter, keys::kEnter, keys::kCtrlEnter}, wide},
        Case{{keys::kTab, keys::kRight, keys::kEnd, keys::kShiftTab, keys::kCtrlEnter}, wide},
        Case{{keys::kEnter, keys::Char('n'), keys::Char('e'), keys::Char('w'), keys::kCtrlEnter},
             "new"},
        Case{{keys::kEnter, keys::kEnd, keys::kBackspace, keys::kCtrlEnter}, "ABCDEFGHI"}}) {
    SCOPED_TRACE(c.params);
    params.assign(wide);
    for (BiosKey k : c.keys) console.pushKey(k);
    EXPECT_EQ(edit(), EntryExit::kFinish);
    EXPECT_EQ(params.str(), c.params);
  }
}

TEST_F(EntryScreenTest, ExitCommands) {
  struct Case {
    std::vector<BiosKey> keys;
    EntryExit exit;
    bool typedX;  // whether the x typed before the keys was kept
  };
  using namespace keys;
  const Case cases[] = {
      {{kCtrlEnter}, EntryExit::kFinish, true},
      {{Ctrl('k'), Ctrl('d')}, EntryExit::kFinish, true},
      {{Ctrl('k'), Char('d')}, EntryExit::kFinish, true},
      {{Ctrl('k'), Ctrl('q')}, EntryExit::kFinish, true},
      {{Ctrl('k'), Char('x'), kCtrlEnter}, EntryExit::kFinish, true},  // Ctrl K x: both dropped
      {{kEsc}, EntryExit::kAbandon, true},
      {{kCtrlBreak}, EntryExit::kAbandon, true},
      {{kF1}, EntryExit::kHelp, true},
      {{kF2, kEsc}, EntryExit::kAbandon, true},  // F2 is no finish key until it is added
      {{kEnter, kEnter, kEnter, kEnter}, EntryExit::kFinish, true},  // Enter alone never finishes
  };
  for (const Case& c : cases) {
    // Cleared for each case because the x is stored even when the screen is abandoned or left for
    // help.
    title.assign("");
    console.pushText("x");
    for (BiosKey k : c.keys) console.pushKey(k);
    // Four Enters only move through fields 2, 3, 1 and 2, so this case needs a real finish key to
    // let edit() return.
    if (c.keys.back() == kEnter) console.pushKey(kCtrlEnter);
    EXPECT_EQ(edit(), c.exit) << int(c.keys.front().ch) << "/" << int(c.keys.back().scan);
    EXPECT_EQ(title.str(), "X");
  }
}

TEST_F(EntryScreenTest, AddedKeysFinishLikeCtrlEnter) {
  crt.entryFinishKeys.push_back(keys::kF2);
  crt.entryFinishKeys.push_back(keys::kAltS);
  for (BiosKey k : {keys::kF2, keys::kAltS}) {
    // The trailing blank checks that an added key trims the field as Ctrl+Enter does. In the
    // second round the first letter replaces the "GAMES" left by the first.
    console.pushText("games ");
    console.pushKey(k);
    EXPECT_EQ(edit(), EntryExit::kFinish);
    EXPECT_EQ(title.str(), "GAMES");
  }
}

TEST_F(EntryScreenTest, NumberOutsideItsRangeIsRefusedWithAHint) {
  std::uint8_t margin = 23;
  std::string hint;
  Cell stillEdited;
  console.pushText("41");
  console.pushKey(keys::kEnter);
  // Runs at its place in the queue, after Enter was refused and before the next key, so it sees
  // the hint and the field still in its editing colour. It captures locals by reference, which
  // therefore have to outlive edit().
  console.pushAction([&] {
    hint = console.rowText(25);
    stillEdited = console.cell(18, 42);
  });
  console.pushKey(keys::kCtrlEnter);  // refused again
  console.pushKey(keys::Ctrl('y'));
  std::string after;
  console.pushAction([&] { after = console.rowText(25); });
  // The upper bound itself is accepted: 41 was refused, 40 passes.
  console.pushText("40");
  console.pushKey(keys::kCtrlEnter);
  EntryScreen form(crt);
  form.addNumber("          Left Margin ", 18, 19, "999", 18, 42, margin, 1, 40);
  EXPECT_EQ(form.edit(), EntryExit::kFinish);
  EXPECT_EQ(margin, 40);
  EXPECT_NE(hint.find("Value must be from 1 to 40"), std::string::npos) << hint;
  EXPECT_EQ(stillEdited.attr, 0x20);
  EXPECT_EQ(stillEdited.ch, '4');
  EXPECT_EQ(after, std::string(80, ' '));  // the hint goes with the next key
}

TEST_F(EntryScreenTest, NumberFieldsTakeDigitsAndAbandonStoresOnlyValuesInRange) {
  struct Case {
    std::string typed;
    BiosKey exit;
    int expected;
  };
  const Case cases[] = {
      {"7x", keys::kCtrlEnter, 7},  // letters are not taken
      {"007", keys::kCtrlEnter, 7}, {"255", keys::kCtrlEnter, 255},
      {"99", keys::kEsc, 99},  // as typed, though abandoned
      {"0", keys::kEsc, 5},    // out of range: the variable keeps its value
  };
  for (const Case& c : cases) {
    // Starts at 5, which no accepted entry in the table produces, so finding 5 afterwards means
    // that nothing was stored.
    std::uint8_t colour = 5;
    console.pushText(c.typed);
    console.pushKey(c.exit);
    EntryScreen form(crt);
    // The lower bound is 1 only for the case that expects 5, which puts its typed 0 out of range.
    // The other cases allow 0 to 255.
    form.addNumber("         Frame Colour ", 15, 19, "999", 15, 42, colour, c.expected == 5 ? 1 : 0,
                   255);
    form.edit();
    EXPECT_EQ(colour, c.expected) << c.typed;
  }
}

// Finishing checks number fields other than the current one. The first Ctrl+Enter, given in the
// title, is refused because columns holds 0, and the cursor moves there. The 4 then replaces the
// 0, and the second Ctrl+Enter ends the screen.
TEST_F(EntryScreenTest, FinishMovesToANumberFieldThatHoldsAValueOutsideItsRange) {
  std::uint8_t columns = 0;  // as a file written by other means may hold it
  console.pushText("title");
  console.pushKey(keys::kCtrlEnter);
  std::string hint;
  console.pushAction([&] { hint = console.rowText(25); });
  console.pushText("4");
  console.pushKey(keys::kCtrlEnter);
  EntryScreen form(crt);
  form.addText("Title ", 12, 15, "!!!!!!!!", 12, 33, PStringRef(title));
  form.addNumber("Columns ", 13, 15, "999", 13, 33, columns, 1, 6);
  EXPECT_EQ(form.edit(), EntryExit::kFinish);
  EXPECT_EQ(title.str(), "TITLE");
  EXPECT_EQ(columns, 4);
  EXPECT_NE(hint.find("Value must be from 1 to 6"), std::string::npos) << hint;
}

TEST_F(EntryScreenTest, AutoAdvanceCarriesTypingOnAndLeftBack) {
  PString<3> a, b;
  auto form3 = [&](bool autoAdvance) {
    EntryScreen form(crt);
    form.addText("A ", 12, 15, "!!!", 12, 33, PStringRef(a));
    form.addText("B ", 13, 15, "!!!", 13, 33, PStringRef(b));
    form.setAutoAdvance(autoAdvance);
    return form.edit();
  };
  // With fields three wide, abc fills the first and de carries on into the second. Home and Left
  // then return to the end of the first, where Backspace removes the C.
  console.pushText("abcde");
  console.pushKey(keys::kHome);
  console.pushKey(keys::kLeft);  // back to the end of the first field
  console.pushKey(keys::kBackspace);
  console.pushKey(keys::kCtrlEnter);
  EXPECT_EQ(form3(true), EntryExit::kFinish);
  EXPECT_EQ(a.str(), "AB");
  EXPECT_EQ(b.str(), "DE");

  // Neither carries on round the ends: past the last field, before the first.
  console.pushKey(keys::kUp);
  // Up has wrapped to the last field, where wxy fills it and z is dropped. After Down wraps to the
  // first field, Left has nowhere to go but still counts as a move, so v is inserted before AB
  // instead of replacing it.
  console.pushText("wxyz");
  console.pushKey(keys::kDown);
  console.pushKey(keys::kLeft);
  console.pushText("v");
  console.pushKey(keys::kCtrlEnter);
  EXPECT_EQ(form3(true), EntryExit::kFinish);
  EXPECT_EQ(b.str(), "WXY");
  EXPECT_EQ(a.str(), "VAB");

  a.assign("");
  b.assign("");
  // Without auto advance d and e are dropped at the full first field, and the second stays empty.
  console.pushText("abcde");
  console.pushKey(keys::kCtrlEnter);
  EXPECT_EQ(form3(false), EntryExit::kFinish);
  EXPECT_EQ(a.str(), "ABC");
  EXPECT_EQ(b.str(), "");
}

TEST_F(EntryScreenTest, MouseMovesBetweenFieldsAbandonsAndAsksForHelp) {
  console.setMousePresent(true);
  auto run = [&] {
    EntryScreen form(crt);
    addFields(form);
    form.setMouse(true);
    return form.edit();
  };
  password.assign("pw");
  // The field starts at column 33, so column 34 lies between p and w. The click places the cursor
  // there and counts as a move, so k is inserted and gives "pkw".
  console.pushMouseMove(14, 34);  // on the third field, after its first character
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  console.pushText("k");
  console.pushMousePress(1);
  console.pushMouseRelease(1);
  EXPECT_EQ(run(), EntryExit::kAbandon);
  EXPECT_EQ(password.str(), "pkw");

  console.pushMouseMove(20, 1);
  console.pushMousePress(0);  // off the fields: nothing
  console.pushMousePress(1);  // with the left one still held: help
  console.pushMouseRelease(0);
  console.pushMouseRelease(1);
  EXPECT_EQ(run(), EntryExit::kHelp);
}

TEST_F(EntryScreenTest, ButtonsAreKeysWithTheKeyOrButtonReader) {
  console.setMousePresent(true);
  crt.mouse.entryKeyOrButton = true;
  // Row 20 is below all the fields, so the press cannot pick one by position: here the left button
  // acts as Enter wherever the pointer is.
  console.pushMouseMove(20, 1);
  console.pushMousePress(0);  // Enter: on to the second field
  console.pushMouseRelease(0);
  console.pushText("z");
  console.pushKey(keys::kCtrlEnter);
  EntryScreen form(crt);
  addFields(form);
  EXPECT_EQ(form.edit(), EntryExit::kFinish);
  EXPECT_EQ(params.str(), "z");
  EXPECT_EQ(title.str(), "");
}

}  // namespace
