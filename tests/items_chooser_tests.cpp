// The item choosers: the list, the password gate, building and checking the
// program's name, and the Edit and Delete list stages.
#include <filesystem>

#include "items/choosers.hpp"
#include "items/item_files.hpp"
#include "items_support.hpp"

namespace {

using ItemChooserTest = ItemsFixture;
namespace fs = std::filesystem;

// The names shown in the first column of a one-column list at the default margins.
std::vector<std::string> FirstColumn(const ScriptedConsole& console, int rows) {
  std::vector<std::string> names;
  // The frame's top edge is on row 3, so the names start on row 4. With a left margin of 23 the
  // frame stands in column 23 and the single 13-wide column fills 24 to 36.
  for (int r = 4; r < 4 + rows; ++r) {
    std::string cell = console.text(r, 24, 13);
    // Two leading cells are skipped and the name runs to the next blank: in a cell of two blanks,
    // "A-1" and padding, find gives 5 and substr takes 5 - 2 = 3 characters. Without a blank, npos
    // - 2 is still longer than the cell, so the rest of it is taken.
    names.push_back(cell.substr(2, cell.find(' ', 2) - 2));
  }
  return names;
}

TEST_F(ItemChooserTest, ListIsSortedByteWiseAndHandsBackFullPaths) {
  // The whole file name is compared: A-1.ZLM before A.ZLM, as '-' is below '.'.
  for (const char* t : {"B", "AB", "A", "A1", "A-1"}) putItem({t, "WP", "EXE", "", "", "", ""});
  shell->ListColumns = 1;
  std::vector<std::string> shown;
  std::string bottomRow;
  // Actions and keys are played in the order they are queued. Queued ahead of the keys, this one
  // samples the list while it is still open and the highlight has not moved.
  console.pushAction([&] {
    shown = FirstColumn(console, 5);
    bottomRow = console.text(9, 23, 15);
  });
  // From A-1 at the top, three Downs pass A and A1 and stop on AB, the path expected below.
  for (int i = 0; i < 3; ++i) console.pushKey(keys::kDown);
  console.pushKey(keys::kEnter);
  PaintChooserScreen(*shell);
  ItemPick pick = PickItemFile(*shell, " RUN MENU ");
  EXPECT_EQ(shown, (std::vector<std::string>{"A-1", "A", "A1", "AB", "B"}));
  // Five names fill rows 4 to 8, which puts the lower left corner on row 9, column 23.
  EXPECT_EQ(bottomRow[0], '\xC0') << "the frame ends under the last row";
  EXPECT_EQ(pick.result, PickResult::kChosen);
  EXPECT_EQ(pick.path, "D:\\AB.ZLM");
}

TEST_F(ItemChooserTest, ListFindsHiddenSystemAndReadOnlyFilesButNoDirectories) {
  putItemFile("H.ZLM", RecordBytes(MakeItem({"H", "WP", "EXE", "", "", "", ""})),
              dos::attr::kHidden);
  putItemFile("S.ZLM", RecordBytes(MakeItem({"S", "WP", "EXE", "", "", "", ""})),
              dos::attr::kSystem);
  putItemFile("R.ZLM", RecordBytes(MakeItem({"R", "WP", "EXE", "", "", "", ""})),
              dos::attr::kReadOnly);
  // The directory's name fits an item file's, so only its being a directory can keep it out.
  // OTHER.TXT is an ordinary file that only its extension keeps out.
  fs::create_directory(hostFile("DIR.ZLM"));
  writeHostFile("OTHER.TXT", "x");
  shell->ListColumns = 1;
  std::vector<std::string> shown;
  std::string afterLast;
  console.pushAction([&] {
    // Three names fill rows 4 to 6. A frame corner on row 7 proves that no fourth entry follows,
    // which reading three rows alone would not show.
    shown = FirstColumn(console, 3);
    afterLast = console.text(7, 23, 1);
  });
  console.pushKey(keys::kEsc);
  ItemPick pick = PickItemFile(*shell, " RUN MENU ");
  EXPECT_EQ(shown, (std::vector<std::string>{"H", "R", "S"}));
  EXPECT_EQ(afterLast, "\xC0");
  EXPECT_EQ(pick.result, PickResult::kCancelled);
  EXPECT_TRUE(pick.path.empty());
}

// The list is the DOS view: one entry per DOS name, the file its lookup
// opens, and only names an item file can have.
TEST_F(ItemChooserTest, ListShowsEachDosNameOnceAndOnlyNamesAnItemCanHave) {
  // The first three differ only in case and share one DOS name. The next four do not fit 8.3: an
  // empty base name, more than one dot, or a base of nine characters. That leaves GAMES and OK.
  for (const char* name : {"GAMES.ZLM", "games.zlm", "Games.Zlm", ".X.ZLM", "A.B.C.ZLM", ".ZLM",
                           "ABCDEFGHI.ZLM", "OK.ZLM"}) {
    // Each record's title is its own host file name, so the title read back at the end tells which
    // of the three GAMES files was opened.
    writeHostFile(name, RecordBytes(MakeItem({name, "WP", "EXE", "", "", "", ""})));
  }
  shell->ListColumns = 1;
  std::vector<std::string> shown;
  std::string afterLast;
  console.pushAction([&] {
    shown = FirstColumn(console, 2);
    afterLast = console.text(6, 23, 1);
  });
  console.pushKey(keys::kEnter);
  ItemPick pick = PickItemFile(*shell, " RUN MENU ");
  EXPECT_EQ(shown, (std::vector<std::string>{"GAMES", "OK"}));
  EXPECT_EQ(afterLast, "\xC0");
  ASSERT_EQ(pick.result, PickResult::kChosen);
  EXPECT_EQ(pick.path, "D:\\GAMES.ZLM");
  EXPECT_EQ(ReadItemRecord(*shell, pick.path, shell->CurrentItem), ItemReadResult::kRead);
  EXPECT_EQ(shell->CurrentItem.Title.str(), "GAMES.ZL");  // the title holds 8 characters
}

TEST_F(ItemChooserTest, ColumnsAreFittedBetweenTheLeftMarginAndColumn80) {
  for (const char* t : {"A", "B", "C", "D", "E"}) putItem({t, "WP", "EXE", "", "", "", ""});
  // The right edge is left + 13 * columns + 1, and columns are dropped until it is at most 80.
  // Left 50 with 3 columns would end at 90, so 2 are shown and end at 77; left 2 with 6 would end
  // at 81, so 5 end at 68. Left 1 with 6 ends at exactly 80 and keeps them all, though there are
  // only five items.
  struct Case {
    int left, columns, right;
  } cases[] = {{50, 3, 77}, {23, 3, 63}, {1, 6, 80}, {2, 6, 68}};
  for (const Case& c : cases) {
    shell->ListLeft = static_cast<std::uint8_t>(c.left);
    shell->ListColumns = static_cast<std::uint8_t>(c.columns);
    Cell corner;
    // Row 3 is the top edge, so the upper right corner is looked for in the column where the frame
    // should end. It has to be read before Esc closes the list.
    console.pushAction([&] { corner = console.cell(3, c.right); });
    console.pushKey(keys::kEsc);
    PickItemFile(*shell, " RUN MENU ");
    EXPECT_EQ(corner.ch, 0xBF) << c.left << " " << c.columns;
  }
}

TEST_F(ItemChooserTest, ListsThatCannotBeShownEndAsCancelled) {
  putItem({"A", "WP", "EXE", "", "", "", ""});
  putItem({"B", "WP", "EXE", "", "", "", ""});
  // Each case spoils one setting and leaves the other two at values that work elsewhere (left 23,
  // top 3, 3 columns), so a failure points at a single bound.
  struct Case {
    int left, top, columns;
  } cases[] = {{200, 3, 3}, {23, 3, 0}, {0, 3, 3}, {23, 22, 3}};
  for (const Case& c : cases) {
    shell->ListLeft = static_cast<std::uint8_t>(c.left);
    shell->ListTop = static_cast<std::uint8_t>(c.top);
    shell->ListColumns = static_cast<std::uint8_t>(c.columns);
    ItemPick pick = PickItemFile(*shell, " RUN MENU ");  // no key: the list must not open
    EXPECT_EQ(pick.result, PickResult::kCancelled) << c.left << " " << c.top;
    EXPECT_TRUE(pick.path.empty());
  }
}

TEST_F(ItemChooserTest, ShortHeapShowsNoList) {
  putItem({"A", "WP", "EXE", "", "", "", ""});
  putItem({"B", "WP", "EXE", "", "", "", ""});
  // The mark is taken before the filler below, so one release gives back the filler and anything
  // allocated after it.
  Arena::Mark mark = shell->heap.noteMark();
  // Leaves about 20 bytes, too few for the table of two entries. The chooser must then report a
  // cancelled pick without waiting for a key, as none is queued.
  shell->heap.allocate(shell->heap.freeBytes() - 20);
  ItemPick pick = PickItemFile(*shell, " RUN MENU ");
  EXPECT_EQ(pick.result, PickResult::kCancelled);
  shell->heap.releaseMark(mark);
  EXPECT_EQ(shell->heap.usedBytes(), mark) << "the table is given back";
}

TEST_F(ItemChooserTest, UserExitsAndEsc) {
  putItem({"A", "WP", "EXE", "", "", "", ""});
  putItem({"B", "WP", "EXE", "", "", "", ""});
  // The Alt keys end the list at once and hand back the highlighted file, here the first one, A. A
  // letter only moves the highlight to a matching name, so 'b' needs Enter to choose B.
  struct Case {
    BiosKey key;
    PickResult result;
  } cases[] = {{keys::kAltD, PickResult::kDeleteKey},
               {keys::kAltE, PickResult::kEditKey},
               {keys::kAltS, PickResult::kSetupKey},
               {keys::Char('b'), PickResult::kChosen}};
  for (const Case& c : cases) {
    console.pushKey(c.key);
    // Enter is queued for the letter only; after an Alt key it would stay in the queue and choose
    // an entry in the next case's list.
    if (c.result == PickResult::kChosen) console.pushKey(keys::kEnter);
    ItemPick pick = PickItemFile(*shell, " EDIT MENU ");
    EXPECT_EQ(pick.result, c.result);
    EXPECT_EQ(pick.path, c.key == keys::Char('b') ? "D:\\B.ZLM" : "D:\\A.ZLM");
  }
}

TEST_F(ItemChooserTest, ChooserScreenBannerAndHintLine) {
  PaintChooserScreen(*shell);
  EXPECT_EQ(console.text(25, 1, 9), "\x11\xC4\xD9\x18\x19\xC4\x10\x11\xC4");
  // The 9 key symbols and these 71 characters together fill the 80 columns of row 25.
  EXPECT_EQ(console.text(25, 10, 71),
            " = Select/Move; ESC = Menu; Alt E = Edit; Alt D = Delete; Alt S = Setup");
  EXPECT_EQ(console.cell(25, 1).attr, 0x70);
  EXPECT_EQ(console.cell(12, 40), (Cell{0xB0, 7}));
  EXPECT_EQ(console.cell(1, 23).attr, shell->colours.HighlightAttr);
}

// --- Password gate ------------------------------------------------------------

TEST_F(ItemChooserTest, PasswordGateCases) {
  // Case counts, and blanks around the stored password are dropped while typed ones are kept.
  // Input stops at 20 characters: the 25 typed letters are cut to A to T and match, while 19
  // letters do not. Enter on an empty field abandons the gate just as Esc does, so neither counts
  // as a wrong password.
  struct Case {
    std::string stored, typed;
    bool escape;
    GateResult result;
  } cases[] = {
      {"Secret", "Secret", false, GateResult::kPassed},
      {"Secret", "secret", false, GateResult::kRefused},
      {"Secret", " Secret", false, GateResult::kRefused},
      {" Secret ", "Secret", false, GateResult::kPassed},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTUVWXY", false, GateResult::kPassed},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRS", false, GateResult::kRefused},
      {"Secret", "", false, GateResult::kAbandoned},
      {"Secret", "Secr", true, GateResult::kAbandoned},
  };
  for (const Case& c : cases) {
    console.pushText(c.typed);
    console.pushKey(c.escape ? keys::kEsc : keys::kEnter);
    EXPECT_EQ(PasswordGate(*shell, c.stored), c.result) << c.stored << "/" << c.typed;
    // The gate closes its own box on every outcome. The message about a wrong password comes from
    // the caller, which is why no extra key is queued for kRefused.
    EXPECT_EQ(shell->windows.count(), 0);
  }
}

TEST_F(ItemChooserTest, PasswordBoxHidesWhatIsTyped) {
  std::string screen;
  Cell typedCell, header;
  console.pushText("abc");
  // Runs after the three letters and before Enter, so the box is seen with the whole password
  // entered.
  console.pushAction([&] {
    screen = screenText();
    typedCell = console.cell(12, 22);
    header = console.cell(10, 34);
  });
  console.pushKey(keys::kEnter);
  EXPECT_EQ(PasswordPrompt(*shell), "abc");
  EXPECT_TRUE(Has(screen, " Enter Password "));
  EXPECT_FALSE(Has(screen, "abc"));
  EXPECT_EQ(typedCell.ch, 0);
  EXPECT_EQ(header.attr, 0x4E);
  EXPECT_EQ(console.cell(12, 22), (Cell{' ', 7})) << "the screen under the box is back";
}

// --- The Run chooser ------------------------------------------------------------

class RunChooserTest : public ItemsFixture {
 protected:
  std::string run() { return RunChooser(*shell); }
};

TEST_F(RunChooserTest, NoItemsBoxThenQuit) {
  std::string box;
  // Queues a capture of the screen at this place in the script. It must come before the key that
  // closes the box.
  snapshot(box);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), "QUIT");
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_TRUE(Has(box, " ATTENTION! "));
  EXPECT_TRUE(Has(box, " No Menu Item! Use the \"SETUP\" option. "));
}

TEST_F(RunChooserTest, EscQuitsTheList) {
  putItem({"A", "WP", "EXE", "", "", "", ""});
  console.pushKey(keys::kEsc);
  EXPECT_EQ(run(), "QUIT");
  EXPECT_TRUE(shell->RunLoopStop);
}

TEST_F(RunChooserTest, ProgramNamesAreJoinedFromPathAndFile) {
  fs::create_directories(hostFile("UTIL"));
  // Empty files are enough, since the chooser only checks that the program exists and returns the
  // command without running it.
  writeHostFile("WP.EXE", "");
  writeHostFile("UTIL/WP.EXE", "");
  // The parameters follow the file name after one blank, which stays when there are none. A path
  // that is just a root gets no second backslash, but "D:\UTIL\" does, giving "D:\UTIL\\WP.EXE".
  // Whatever the command looks like, the current directory becomes the program's.
  struct Case {
    std::string path, params, command, directory;
  } cases[] = {
      {"", "", "WP.EXE ", "D:\\"},
      {"D:\\", "/X A", "D:\\WP.EXE /X A", "D:\\"},
      {"\\", "", "\\WP.EXE ", "D:\\"},
      {"D:\\UTIL", "", "D:\\UTIL\\WP.EXE ", "D:\\UTIL"},
      {"D:\\UTIL\\", "", "D:\\UTIL\\\\WP.EXE ", "D:\\UTIL"},
      // A relative path is the home directory's: the command names the program
      // in full, since it runs from that directory.
      {"UTIL", "", "D:\\UTIL\\WP.EXE ", "D:\\UTIL"},
  };
  for (const Case& c : cases) {
    // The title is the same each time, so the item is replaced and a single Enter always picks the
    // case at hand.
    putItem({"ITEM", "WP", "EXE", c.path, c.params, "", ""});
    console.pushKey(keys::kEnter);
    EXPECT_EQ(run(), c.command) << c.path;
    EXPECT_EQ(shell->dos.currentDirectory(), c.directory) << c.path;
    EXPECT_EQ(shell->CurrentItem.Title.str(), "ITEM");
    // The list is read from the current directory, which the run may have moved to UTIL; without
    // going back, the next case would not find its item.
    EXPECT_EQ(shell->dos.changeDirectory("D:\\"), dos::Error::kOk);
  }
}

TEST_F(RunChooserTest, ProgramThatCannotBeFound) {
  putItem({"ITEM", "NOWHERE", "EXE", "D:\\UTIL", "", "", ""});
  std::string box;
  // The first Enter picks the item and the second closes the error box, with the capture between
  // them.
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), "EXTRA");
  EXPECT_TRUE(Has(box, " Can't find NOWHERE.EXE! Check your program PATH."));
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
}

TEST_F(RunChooserTest, RelativeProgramPathIsTheHomeDirectorysOrInvalid) {
  // The list's directory is not home: ETC lies under home, not under MENUS.
  fs::create_directories(hostFile("ETC"));
  fs::create_directories(hostFile("MENUS/ETC"));
  writeHostFile("ETC/WP.EXE", "");
  writeHostFile("MENUS/ETC/WP.EXE", "");
  ASSERT_EQ(shell->dos.changeDirectory("D:\\MENUS"), dos::Error::kOk);
  // Written below MENUS because the list comes from the current directory, while the item's path
  // "ETC" is taken from home. Both places hold a WP.EXE, so only the returned path shows which was
  // used.
  writeHostFile("MENUS/ITEM.ZLM", RecordBytes(MakeItem({"ITEM", "WP", "EXE", "ETC", "", "", ""})));
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), "D:\\ETC\\WP.EXE ");
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\ETC");

  // No such directory under home, though the program is found under MENUS.
  ASSERT_EQ(shell->dos.changeDirectory("D:\\MENUS"), dos::Error::kOk);
  fs::rename(hostFile("ETC"), hostFile("ETC2"));
  std::string box;
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), "EXTRA");
  EXPECT_TRUE(Has(box, " ERROR "));
  EXPECT_TRUE(Has(box, " Invalid Path! \"ETC\""));
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\MENUS");
}

TEST_F(RunChooserTest, UnreadableAndVanishedItemFiles) {
  // 100 bytes are too few for a record, so the read fails. The read-only and hidden bits are there
  // to show that they are lifted for the read and put back.
  putItemFile("SHORT.ZLM", std::string(100, 'x'), dos::attr::kHidden | dos::attr::kReadOnly);
  putItem({"GONE", "WP", "EXE", "", "", "", ""});
  std::string box;
  std::uint8_t whileShown = 0;
  // GONE sorts before SHORT, so one Down reaches the short file.
  console.pushKey(keys::kDown);
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushAction([&] { whileShown = attributesOf("SHORT.ZLM"); });
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), "EXTRA");
  EXPECT_TRUE(Has(box, " ERROR! "));
  EXPECT_TRUE(Has(box, " Error Encountered Reading SHORT.ZLM"));
  EXPECT_EQ(whileShown, dos::attr::kArchive) << "the attributes go back after the box";
  EXPECT_EQ(attributesOf("SHORT.ZLM"), dos::attr::kHidden | dos::attr::kReadOnly);

  // The file is removed after the list has been drawn but before Enter, so the pick names a file
  // that no longer exists.
  console.pushAction([&] { fs::remove(hostFile("GONE.ZLM")); });
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), "EXTRA");
  EXPECT_TRUE(Has(box, " Error Encountered Reading GONE.ZLM"));
  // Putting the attributes back after a failed read must not create the file anew.
  EXPECT_FALSE(hostExists("GONE.ZLM"));
}

TEST_F(RunChooserTest, PasswordRefusedAndAbandoned) {
  writeHostFile("WP.EXE", "");
  putItem({"LOCKED", "WP", "EXE", "", "", "", "Key"});
  std::string box;
  console.pushKey(keys::kEnter);
  console.pushText("key");
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);  // the box
  EXPECT_EQ(run(), "EXTRA");
  EXPECT_TRUE(Has(box, " You have supplied an INVALID password "));

  // Esc in the password box goes straight back with "EXTRA": no message box opens, so no further
  // key is queued.
  console.pushKey(keys::kEnter);
  console.pushKey(keys::kEsc);
  EXPECT_EQ(run(), "EXTRA");

  console.pushKey(keys::kEnter);
  console.pushText("Key");
  console.pushKey(keys::kEnter);
  EXPECT_EQ(run(), "WP.EXE ");
  // No key is left over, so the three runs together opened just the boxes that the script answers.
  EXPECT_TRUE(console.exhausted());
}

// --- Edit and Delete list stages ----------------------------------------------------

TEST_F(ItemChooserTest, EditAndDeleteWithoutItemsGoBackToTheMenu) {
  for (auto fn : {&EditItem, &DeleteItem}) {
    std::string box;
    snapshot(box);
    console.pushKey(keys::kEnter);
    // Cleared on each pass, so that each function has to set it itself and cannot pass on the
    // other's result.
    shell->RunLoopStop = false;
    fn(*shell, "");
    EXPECT_TRUE(shell->RunLoopStop);
    EXPECT_TRUE(Has(box, " No Menu Item! Use the \"SETUP\" option. "));
  }
}

TEST_F(ItemChooserTest, EditAndDeleteReadFailureGoesBackToTheMenu) {
  putItemFile("BAD.ZLM", "short");
  for (auto fn : {&EditItem, &DeleteItem}) {
    std::string box;
    console.pushKey(keys::kEnter);
    snapshot(box);
    console.pushKey(keys::kEnter);
    shell->RunLoopStop = false;
    fn(*shell, "");
    EXPECT_TRUE(shell->RunLoopStop);
    EXPECT_TRUE(Has(box, " Error Encountered Reading BAD.ZLM"));
    // The failed read leaves the file in place with its attributes restored; the second pass
    // depends on that, as it lists the same file.
    EXPECT_EQ(attributesOf("BAD.ZLM"), dos::attr::kHidden);
  }
}

TEST_F(ItemChooserTest, OwnAltKeyActsLikeEnterInEditAndDeleteLists) {
  putItem({"GAMES", "WP", "EXE", "", "", "", ""});
  std::string editor;
  console.pushKey(keys::kAltE);
  snapshot(editor);
  console.pushKey(keys::kEsc);
  shell->RunLoopStop = false;
  EditItem(*shell, "");
  EXPECT_TRUE(Has(editor, " ZELMMENU MENU EDITOR "));
  // Leaving the editor with Esc does not stop the loop, unlike an empty list or a failed read,
  // which go back to the menu.
  EXPECT_FALSE(shell->RunLoopStop);

  std::string question;
  console.pushKey(keys::kAltD);
  snapshot(question);
  console.pushKey(keys::Char('n'));
  DeleteItem(*shell, "");
  EXPECT_TRUE(Has(question, " Menu Item \"GAMES\" is to be DELETED "));
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_TRUE(hostExists("GAMES.ZLM"));
}

TEST_F(ItemChooserTest, AltSInAListOpensTheMakerAndTheListComesBack) {
  putItem({"GAMES", "WP", "EXE", "", "", "", ""});
  std::string maker;
  console.pushKey(keys::kAltS);
  snapshot(maker);
  console.pushKey(keys::kEsc);
  // Set beforehand to show that the chooser clears it: after the maker closes, "EXTRA" with the
  // flag down keeps the loop going, where Esc in the list gives "QUIT" with it up.
  shell->RunLoopStop = true;
  EXPECT_EQ(RunChooser(*shell), "EXTRA");
  EXPECT_TRUE(Has(maker, " ZELMMENU MENU MAKER "));
  EXPECT_FALSE(shell->RunLoopStop);
}

}  // namespace
