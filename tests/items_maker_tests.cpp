// The item maker and editor: the form, the checks on finishing, the saves.
#include <filesystem>

#include "items/choosers.hpp"
#include "items/item_files.hpp"
#include "items_support.hpp"

namespace {

class ItemMakerTest : public ItemsFixture {
 protected:
  // Types the first three fields and whatever follows, field by field.
  void typeFields(const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) console.pushKey(keys::kEnter);
      console.pushText(values[i]);
    }
  }
  MenuItem itemOnDisk(const std::string& name) {
    MenuItem item{};
    std::string bytes = readHostFile(name);
    EXPECT_EQ(bytes.size(), sizeof(MenuItem)) << name;
    if (bytes.size() == sizeof(MenuItem)) std::memcpy(&item, bytes.data(), sizeof(MenuItem));
    return item;
  }
};

// Names are DOS names, typed in upper case; the command tail goes to a host
// program whose options and file names are case-sensitive, so it keeps the
// case it was typed in (`ls -l` is not `ls -L`).
TEST_F(ItemMakerTest, NewItemIsTypedInUpperCaseButItsTailAsTypedTrimmedAndSaved) {
  std::string form;
  typeFields({"games", "  wp  ", "exe", "c:\\my dir", "-l Notes.txt", "y", "MiXed Pw"});
  snapshot(form);
  console.pushKey(keys::kCtrlEnter);
  console.pushKey(keys::Char('n'));
  SetupItems(*shell, "NOWIN");

  EXPECT_TRUE(Has(form, " ZELMMENU MENU MAKER "));
  EXPECT_TRUE(Has(form, " ** Press CTRL ENTER or F2 to FINISH. ESC to ABANDON ** "));
  EXPECT_TRUE(Has(form, "Menu Item Title   GAMES"));
  EXPECT_TRUE(Has(form, "Password          ********"));
  EXPECT_TRUE(Has(form, "Parameters        -l Notes.txt"));
  MenuItem saved = itemOnDisk("GAMES.ZLM");
  EXPECT_EQ(saved.Title.str(), "GAMES");
  EXPECT_EQ(saved.ProgramName.str(), "WP");
  EXPECT_EQ(saved.Extension.str(), "EXE");
  EXPECT_EQ(saved.ProgramFile.str(), "WP.EXE");
  EXPECT_EQ(saved.ProgramPath.str(), "C:\\MY DIR");
  EXPECT_EQ(saved.Parameters.str(), "-l Notes.txt");
  EXPECT_EQ(saved.PauseOnReturn.str(), "Y");
  EXPECT_EQ(saved.Password.str(), "MiXed Pw");
  EXPECT_EQ(readHostFile("GAMES.ZLM").substr(98 + 13, 28), std::string(28, '\0'))
      << "a new item's unused bytes are zero";
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_EQ(shell->windows.count(), 0);
}

TEST_F(ItemMakerTest, MissingExtensionShowsTheBoxThenAnEmptyForm) {
  std::string box, secondForm;
  typeFields({"games", "wp"});
  console.pushKey(keys::kCtrlEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  snapshot(secondForm);
  console.pushKey(keys::kEsc);
  SetupItems(*shell, "NOWIN");
  EXPECT_TRUE(Has(box, " Error "));
  EXPECT_TRUE(Has(box, " The First Three fields HAVE to be filled!"));
  EXPECT_TRUE(Has(secondForm, " ZELMMENU MENU MAKER "));
  EXPECT_FALSE(Has(secondForm, "GAMES"));
  EXPECT_FALSE(hostExists("GAMES.ZLM"));
  EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(ItemMakerTest, TheConfirmationDecidesWhetherAnotherFormFollows) {
  struct Case {
    BiosKey answer;
    bool anotherForm;
  } cases[] = {{keys::Char('y'), true},
               {keys::Char('Y'), true},
               {keys::Char('n'), false},
               {keys::kEnter, false},
               {keys::kEsc, false}};
  for (const Case& c : cases) {
    std::string question;
    typeFields({"one", "wp", "exe"});
    console.pushKey(keys::kCtrlEnter);
    snapshot(question);
    console.pushKey(keys::Char('x'));  // not accepted: the box waits on
    console.pushKey(c.answer);
    if (c.anotherForm) {
      typeFields({"two", "vi", "com"});
      console.pushKey(keys::kCtrlEnter);
      console.pushKey(keys::Char('n'));
    }
    SetupItems(*shell, "NOWIN");
    EXPECT_TRUE(console.exhausted());
    EXPECT_TRUE(Has(question, " Success! Will you Create Another Menu Item? "));
    EXPECT_TRUE(Has(question, " Y/N/Esc : "));
    EXPECT_TRUE(hostExists("ONE.ZLM"));
    EXPECT_EQ(hostExists("TWO.ZLM"), c.anotherForm);
    std::filesystem::remove(hostFile("TWO.ZLM"));
  }
}

// Each way out of one form: the form's mouse switches go off only when no
// other form follows.
TEST_F(ItemMakerTest, EachEndingOfTheFormLeavesTheMouseSwitchesAsItShould) {
  struct Case {
    const char* name;
    std::vector<BiosKey> keys;  // after the first three fields
    bool switchesOn;
    bool loopStops;
  };
  const Case cases[] = {
      {"Esc", {keys::kEsc}, false, true},
      {"another", {keys::kCtrlEnter, keys::Char('y')}, true, false},
      {"no other", {keys::kCtrlEnter, keys::Char('n')}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell->RunLoopStop = false;
    typeFields({"one", "wp", "exe"});
    for (BiosKey key : c.keys) console.pushKey(key);
    ItemMaker(*shell);
    EXPECT_TRUE(console.exhausted());
    EXPECT_EQ(shell->windows.count(), 0);
    EXPECT_EQ(shell->crt.mouse.entryKeyOrButton, c.switchesOn);
    EXPECT_EQ(shell->crt.mouse.lineEditKeyOrButton, c.switchesOn);
    EXPECT_EQ(shell->RunLoopStop, c.loopStops);
  }
  // Fields missing: the box, and the same form again with the switches on.
  console.pushKey(keys::kCtrlEnter);
  console.pushKey(keys::kEnter);
  ItemMaker(*shell);
  EXPECT_TRUE(console.exhausted());
  EXPECT_TRUE(shell->crt.mouse.entryKeyOrButton);
  EXPECT_EQ(shell->windows.count(), 0);
}

TEST_F(ItemMakerTest, F2AndAltSFinishAsCtrlEnterDoes) {
  for (BiosKey finish : {keys::kF2, keys::kAltS, keys::kCtrlEnter}) {
    typeFields({"same", "wp", "exe"});
    console.pushKey(finish);
    console.pushKey(keys::Char('n'));
    SetupItems(*shell, "NOWIN");
    EXPECT_EQ(itemOnDisk("SAME.ZLM").ProgramFile.str(), "WP.EXE");
    std::filesystem::remove(hostFile("SAME.ZLM"));
  }
}

TEST_F(ItemMakerTest, EscInTheMakerSavesNothing) {
  typeFields({"games", "wp", "exe"});
  console.pushKey(keys::kEsc);
  SetupItems(*shell, "NOWIN");
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(ItemMakerTest, AFailedSaveEndsMakingItems) {
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kWrite ? dos::Error::kDiskFull : dos::Error::kOk;
  };
  std::string box;
  typeFields({"games", "wp", "exe"});
  console.pushKey(keys::kCtrlEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  SetupItems(*shell, "NOWIN");
  EXPECT_TRUE(Has(box, " Error Encountered Writing to Disk! "));
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_TRUE(console.exhausted());
  EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(ItemMakerTest, TitleThatNamesADirectoryIsAFailedSave) {
  std::filesystem::create_directory(hostFile("SUB"));
  std::string box;
  typeFields({"sub\\x", "wp", "exe"});
  console.pushKey(keys::kCtrlEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  SetupItems(*shell, "NOWIN");
  EXPECT_TRUE(Has(box, " Error Encountered Writing to Disk! "));
  EXPECT_TRUE(std::filesystem::is_empty(hostFile("SUB")));
}

TEST_F(ItemMakerTest, SetupFromTheMainMenuClosesTheMenuBandFirst) {
  OpenFramedWindow(*shell, 4, 3, 77, 5, "", 79, 7, 1);
  console.pushKey(keys::kEsc);
  SetupItems(*shell, "");
  EXPECT_EQ(shell->windows.count(), 0);
}

// --- The editor ------------------------------------------------------------------

TEST_F(ItemMakerTest, RenamingKeepsTheOldItemAndItsAttributes) {
  putItem({"GAMES", "WP", "EXE", "C:\\WP", "", "", ""});
  // Hidden needs extended attributes; the checks that rely on it ask attributesKept().
  dos::BestEffort(
      shell->dos.setAttributes("D:\\GAMES.ZLM", dos::attr::kHidden | dos::attr::kReadOnly));
  std::string before = readHostFile("GAMES.ZLM");
  std::string form;
  snapshot(form);
  console.pushText("play");  // the first key replaces the whole field
  console.pushKey(keys::kCtrlEnter);
  EditItem(*shell, "D:\\GAMES.ZLM");

  EXPECT_TRUE(Has(form, " ZELMMENU MENU EDITOR "));
  EXPECT_TRUE(Has(form, "Program Path      C:\\WP"));
  EXPECT_EQ(readHostFile("GAMES.ZLM"), before);
  EXPECT_EQ(attributesOf("GAMES.ZLM"), dos::attr::kHidden | dos::attr::kReadOnly);
  MenuItem renamed = itemOnDisk("PLAY.ZLM");
  EXPECT_EQ(renamed.Title.str(), "PLAY");
  // The new file is one the shell wrote, and it was not noted: it is left hidden.
  if (attributesKept()) {
    EXPECT_EQ(attributesOf("PLAY.ZLM"), dos::attr::kHidden);
  }
  EXPECT_EQ(renamed.ProgramPath.str(), "C:\\WP");
  EXPECT_EQ(shell->windows.count(), 0);
}

// Every item saved in place gets the attributes it had before the edit,
// an archive-only one too: the save's hidden does not outlast the put-back.
TEST_F(ItemMakerTest, EditorSavesInPlaceAndPutsTheAttributesBack) {
  using namespace dos::attr;
  for (std::uint8_t before : {kHidden, kArchive, static_cast<std::uint8_t>(kReadOnly | kSystem),
                              static_cast<std::uint8_t>(kReadOnly | kHidden | kArchive)}) {
    SCOPED_TRACE(static_cast<int>(before));
    putItemFile("GAMES.ZLM", RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""})), before);
    console.pushKey(keys::kEnter);
    console.pushText("vi");
    console.pushKey(keys::kF2);
    EditItem(*shell, "D:\\GAMES.ZLM");
    EXPECT_EQ(itemOnDisk("GAMES.ZLM").ProgramFile.str(), "VI.EXE");
    if (attributesKept() || (before & (kHidden | kSystem)) == 0) {
      EXPECT_EQ(attributesOf("GAMES.ZLM"), before);
    }
  }
}

// The file holds 40 characters where the form shows 35: moving through the
// fields and saving keeps them all.
TEST_F(ItemMakerTest, EditorKeepsFortyCharacterPathAndParametersWhole) {
  const std::string path = "C:\\" + std::string(35, 'P') + "\\X";
  const std::string params = std::string(35, 'a') + " /END";
  putItem({"GAMES", "WP", "EXE", path, params, "", ""});
  for (int i = 0; i < 6; ++i) console.pushKey(keys::kEnter);
  console.pushKey(keys::kF2);
  EditItem(*shell, "D:\\GAMES.ZLM");
  MenuItem saved = itemOnDisk("GAMES.ZLM");
  EXPECT_EQ(saved.ProgramPath.str(), path);
  EXPECT_EQ(saved.Parameters.str(), params);
}

TEST_F(ItemMakerTest, EditorAbandonAndEmptyFieldsSaveNothing) {
  putItem({"GAMES", "WP", "EXE", "", "", "", ""});
  std::string before = readHostFile("GAMES.ZLM");
  std::uint8_t attributes = attributesOf("GAMES.ZLM");
  console.pushText("other");
  console.pushKey(keys::kEsc);
  EditItem(*shell, "D:\\GAMES.ZLM");

  std::string box;
  console.pushKey(keys::kEnter);
  console.pushKey(keys::Ctrl('y'));  // empties the program name
  console.pushKey(keys::kCtrlEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  EditItem(*shell, "D:\\GAMES.ZLM");
  EXPECT_TRUE(Has(box, " The First Three fields HAVE to be filled!"));
  EXPECT_EQ(readHostFile("GAMES.ZLM"), before);
  EXPECT_EQ(attributesOf("GAMES.ZLM"), attributes);
  EXPECT_FALSE(hostExists("OTHER.ZLM"));
}

TEST_F(ItemMakerTest, EditorReportsAFileThatWentMissingOrBad) {
  struct Case {
    std::function<void()> damage;
    std::string message;
  } cases[] = {
      {[&] { std::filesystem::remove(hostFile("GAMES.ZLM")); },
       " I am quite unable to locate GAMES.ZLM "},
      {[&] { writeHostFile("GAMES.ZLM", "short"); }, " Error Encountered Reading GAMES.ZLM "},
  };
  for (const Case& c : cases) {
    putItem({"GAMES", "WP", "EXE", "", "", "", ""});
    c.damage();
    std::string box;
    snapshot(box);
    console.pushKey(keys::kEnter);
    ItemEditor(*shell, "D:\\GAMES.ZLM");
    EXPECT_TRUE(Has(box, " ERROR ")) << c.message;
    EXPECT_TRUE(Has(box, c.message)) << box;
  }
}

TEST_F(ItemMakerTest, EditorCannotOpen) {
  putItem({"GAMES", "WP", "EXE", "", "", "", ""});
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kOpen ? dos::Error::kAccessDenied : dos::Error::kOk;
  };
  std::string box;
  snapshot(box);
  console.pushKey(keys::kEnter);
  ItemEditor(*shell, "D:\\GAMES.ZLM");
  EXPECT_TRUE(Has(box, " Error Encountered Opening GAMES.ZLM "));
}

TEST_F(ItemMakerTest, EditNeedsThePasswordFirst) {
  putItem({"GAMES", "WP", "EXE", "", "", "", "pw"});
  std::uint8_t attributes = attributesOf("GAMES.ZLM");
  std::string box;
  console.pushText("PW");
  console.pushKey(keys::kEnter);
  snapshot(box);
  console.pushKey(keys::kEnter);
  EditItem(*shell, "D:\\GAMES.ZLM");
  EXPECT_TRUE(Has(box, " You have supplied an INVALID password "));
  EXPECT_FALSE(Has(box, "MENU EDITOR"));
  EXPECT_EQ(attributesOf("GAMES.ZLM"), attributes);
  EXPECT_TRUE(console.exhausted());
}

}  // namespace
