#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "links/link_file.hpp"
#include "links/links.hpp"
#include "support/link_records.hpp"

namespace fs = std::filesystem;

class LinkEditorTest : public LinkFixture {
 protected:
  void captureRow(int row, std::string& into) {
    console.pushAction([this, row, &into] { into = console.rowText(row); });
  }
  // The attribute of the first character of the finish hint on row 8.
  void captureHintAttr(int& into) {
    console.pushAction([this, &into] { into = console.cell(8, 9).attr; });
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  // Fills the entry screen field by field. The one-character field moves on
  // by itself when it is filled.
  void typeItem(const std::string& document, const std::string& program,
                const std::string& space = "N") {
    console.pushText(document);
    console.pushKey(keys::kEnter);
    console.pushKey(keys::kEnter);  // document directory
    console.pushText(program);
    console.pushKey(keys::kEnter);
    console.pushKey(keys::kEnter);  // program path
    console.pushKey(keys::kEnter);  // parameters
    console.pushText(space);
  }
  // The record that the maker writes for typed names, nothing else filled.
  LinkItem made(const std::string& document, const std::string& program,
                const std::string& space = "N") {
    LinkItem item = MakeLink(document, program);
    item.SpaceAfterParameter.assign(space);
    item.ProgramFullName.assign(program);
    return item;
  }
};

TEST_F(LinkEditorTest, TheMakerCreatesTheFileAndStoresWhatWasTyped) {
  std::string hint, prompt, question;
  int hintAttr = 0;
  captureRow(8, hint);
  captureRow(11, prompt);
  captureHintAttr(hintAttr);
  console.pushText("letter.txt");
  console.pushKey(keys::kEnter);
  console.pushText("c:\\docs");
  console.pushKey(keys::kEnter);
  console.pushText("wp.exe");
  console.pushKey(keys::kEnter);
  console.pushText("c:\\wp");
  console.pushKey(keys::kEnter);
  console.pushText("/r");
  console.pushKey(keys::kEnter);
  console.pushText("y");
  console.pushText("  Pw  ");
  console.pushKey(keys::kCtrlEnter);
  captureRow(12, question);
  console.pushText("n");
  SetupLinks(*shell);

  LinkItem expected = MakeLink("LETTER.TXT", "WP.EXE");
  expected.DocumentDirectory.assign("C:\\DOCS");
  expected.ProgramDirectory.assign("C:\\WP");
  expected.ProgramParameters.assign("/r");
  expected.SpaceAfterParameter.assign("Y");
  expected.LinkPassword.assign("Pw");
  expected.ProgramFullName.assign("C:\\WP\\WP.EXE");
  EXPECT_EQ(linkBytes(), Bytes(expected));
  EXPECT_EQ(hint.substr(8, 56), " ** Press CTRL ENTER or F2 to FINISH. ESC to ABANDON ** ");
  EXPECT_EQ(hintAttr, 14);
  EXPECT_EQ(prompt.substr(9, 22), "Document Name         ");
  EXPECT_TRUE(Contains(question, " Will you now Create Another LINK Item? "));
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_EQ(shell->windows.count(), 0);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkEditorTest, YesGivesAnEmptyScreenAndEnterEndsLikeNo) {
  typeItem("A.TXT", "A.EXE");
  console.pushKey(keys::kCtrlEnter);
  console.pushText("Y");
  typeItem("B.TXT", "B.EXE");
  console.pushKey(keys::kF2);
  console.pushKey(keys::kEnter);
  SetupLinks(*shell);
  EXPECT_EQ(linkBytes(), Bytes({made("A.TXT", "A.EXE"), made("B.TXT", "B.EXE")}));
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkEditorTest, WithSkipAnotherQuestionTheMakerGoesOnUntilEsc) {
  shell->SkipAnotherQuestion = true;
  std::string afterSave;
  typeItem("A.TXT", "A.EXE");
  console.pushKey(keys::kCtrlEnter);
  captureRow(12, afterSave);
  console.pushKey(keys::kEsc);
  SetupLinks(*shell);
  EXPECT_FALSE(Contains(afterSave, "Will you now"));
  EXPECT_TRUE(Contains(afterSave, "Document Directory"));
  EXPECT_EQ(linkBytes(), Bytes(made("A.TXT", "A.EXE")));
  EXPECT_TRUE(shell->RunLoopStop);
}

TEST_F(LinkEditorTest, AltSInTheEditListMakesOneItemAndSkipsTheQuestionFromThenOn) {
  LinkItem first = NamedLink("A.TXT");
  writeLinks({first});
  console.pushKey(keys::kAltS);
  typeItem("B.TXT", "B.EXE");
  console.pushKey(keys::kAltS);  // finishes the entry screen
  console.pushKey(keys::kEsc);   // the edit list again
  EditLinks(*shell);
  EXPECT_TRUE(shell->SkipAnotherQuestion);
  EXPECT_EQ(linkBytes(), Bytes({first, made("B.TXT", "B.EXE")}));
  EXPECT_TRUE(console.exhausted());
  EXPECT_EQ(shell->windows.count(), 0);
}

TEST_F(LinkEditorTest, EditingRewritesTheRecordInPlaceKeepingBytesPastTheLengths) {
  std::vector<LinkItem> items{NamedLink("A.TXT"), NamedLink("LONGNAME.TXT"), NamedLink("C.TXT")};
  writeLinks(items);
  console.pushKey(keys::kRight);
  console.pushKey(keys::kEnter);
  // The maker's screen is yellow; an edit stays in the desktop's light grey.
  int hintAttr = 0;
  captureHintAttr(hintAttr);
  console.pushText("b.doc");
  console.pushKey(keys::kCtrlEnter);
  console.pushKey(keys::kEsc);
  EditLinks(*shell);
  EXPECT_EQ(hintAttr, 7);
  LinkItem expected = items[1];
  expected.DocumentName.assign("B.DOC");
  expected.ProgramFullName.assign("WP.EXE");
  EXPECT_EQ(expected.DocumentName.chars[5], 'A');  // the tail of LONGNAME.TXT
  EXPECT_EQ(linkBytes(), Bytes({items[0], expected, items[2]}));
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkEditorTest, EditPasswordIsCutToTwentyAndTrimmed) {
  const std::string stored = "ABCDEFGHIJKLMNO";
  struct Case {
    std::string typed;
    bool accepted;
  };
  for (const Case& c : {Case{stored + std::string(5, ' ') + "X", true},
                        Case{stored + std::string(4, ' ') + "X", false}, Case{" " + stored, true},
                        Case{"abcdefghijklmno", false}}) {
    SCOPED_TRACE(c.typed);
    LinkItem item = NamedLink("A.TXT");
    item.LinkPassword.assign(stored);
    writeLinks({item});
    std::string screen, box;
    console.pushText(c.typed);
    console.pushKey(keys::kEnter);
    captureRow(11, screen);
    captureRow(12, box);
    console.pushKey(keys::kEsc);  // abandons the entry screen, or answers the box
    shell->RunLoopStop = true;
    LinkEditor(*shell, "EDIT", 1);
    EXPECT_EQ(Contains(screen, "Document Name"), c.accepted);
    EXPECT_EQ(Contains(box, " You have supplied an Invalid Password!!"), !c.accepted);
    EXPECT_EQ(shell->RunLoopStop, !c.accepted);  // abandoning an edit clears it
    EXPECT_EQ(linkBytes(), Bytes(item));
    EXPECT_EQ(shell->windows.count(), 0);
  }
}

TEST_F(LinkEditorTest, EmptyNamesAreRefusedAndTheMakerStartsAgain) {
  std::string box;
  console.pushText("A.TXT");
  console.pushKey(keys::kCtrlEnter);
  captureRow(12, box);
  console.pushKey(keys::kEnter);
  console.pushKey(keys::kEsc);
  SetupLinks(*shell);
  EXPECT_TRUE(Contains(box, " The NAME fields HAVE to be filled!"));
  EXPECT_TRUE(hostExists(kLinkHost));
  EXPECT_EQ(linkBytes(), "");
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkEditorTest, HelpStartsTheViewerAndTheMakerGoesOn) {
  std::string box;
  console.pushKey(keys::kF1);
  captureRow(12, box);
  console.pushKey(keys::kEnter);
  console.pushKey(keys::kEsc);
  SetupLinks(*shell);
  EXPECT_TRUE(Contains(box, "I am unable to find ZAVIVOZ.COM"));
  EXPECT_TRUE(console.exhausted());
  EXPECT_EQ(shell->windows.count(), 0);
}

// Each way out of one form: whether the key reader is switched back (only
// where no other form or screen follows), and whether the loop ends.
TEST_F(LinkEditorTest, EachEndingOfTheFormLeavesTheKeyReaderAsItShould) {
  console.setMousePresent(true);
  struct Case {
    const char* name;
    std::function<void()> script;
    bool skipQuestion;
    bool keyReaderOn;
    bool loopStops;
  };
  auto saved = [this](const char* answer) {
    return [this, answer] {
      typeItem("A.TXT", "A.EXE");
      console.pushKey(keys::kCtrlEnter);
      if (answer != nullptr) console.pushText(answer);
    };
  };
  const Case cases[] = {
      {"Esc", [this] { console.pushKey(keys::kEsc); }, false, false, true},
      {"help", [this] { console.pushKey(keys::kF1), console.pushKey(keys::kEnter); }, false, true,
       false},
      {"empty names", [this] { console.pushKey(keys::kCtrlEnter), console.pushKey(keys::kEnter); },
       false, false, false},
      {"another", saved("y"), false, true, false},
      {"no other", saved("n"), false, false, true},
      {"no question", saved(nullptr), true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell->RunLoopStop = false;
    shell->SkipAnotherQuestion = c.skipQuestion;
    c.script();
    LinkEditor(*shell, "", 0);
    EXPECT_TRUE(console.exhausted());
    EXPECT_EQ(shell->windows.count(), 0);
    EXPECT_EQ(shell->crt.mouse.entryKeyOrButton, c.keyReaderOn);
    EXPECT_EQ(shell->RunLoopStop, c.loopStops);
  }
}

TEST_F(LinkEditorTest, ALinkFileThatCannotBeCreatedEndsTheLoop) {
  fs::create_directory(hostFile(kLinkHost));
  struct Case {
    const char* option;
    const char* message;
  };
  for (Case c : {Case{"ZELMLINK.DBF", " I am unable to create ZELMLINK.DBF!"},
                 Case{"D:\\NODIR\\LINKS.DBF", " I am unable to create D:\\NODIR\\LINKS.DBF!"}}) {
    SCOPED_TRACE(c.option);
    shell->LinkFileName = c.option;
    std::string box;
    captureRow(12, box);
    console.pushKey(keys::kEnter);
    SetupLinks(*shell);
    EXPECT_TRUE(Contains(box, c.message));
    EXPECT_TRUE(shell->RunLoopStop);
    EXPECT_TRUE(console.exhausted());
  }
  EXPECT_FALSE(fs::exists(hostFile("NODIR")));
}

TEST_F(LinkEditorTest, EditWithoutALinkFileCreatesItEmptyAndSaysThereIsNone) {
  std::string box;
  captureRow(12, box);
  console.pushKey(keys::kEnter);
  EditLinks(*shell);
  EXPECT_TRUE(Contains(box, " No LINK Item! Use the \"SETUP\" Option "));
  EXPECT_EQ(linkBytes(), "");
  EXPECT_TRUE(hostExists(kLinkHost));
  EXPECT_TRUE(shell->RunLoopStop);
}

TEST_F(LinkEditorTest, AFullDiskDuringTheAdditionIsReportedAndChangesNothing) {
  std::vector<LinkItem> items{NamedLink("A.TXT")};
  writeLinks(items);
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kWrite ? dos::Error::kDiskFull : dos::Error::kOk;
  };
  std::string box;
  typeItem("B.TXT", "B.EXE");
  console.pushKey(keys::kCtrlEnter);
  captureRow(12, box);
  console.pushKey(keys::kEnter);
  console.pushKey(keys::kEsc);  // the next empty screen
  SetupLinks(*shell);
  EXPECT_TRUE(Contains(box, " Error Encountered Writing to Disk! "));
  EXPECT_EQ(linkBytes(), Bytes(items));
  EXPECT_TRUE(console.exhausted());
}

// The link file cannot be opened when an edit is saved: the editor's own box
// names the file as the option gave it (never the maker's box of a failed
// free-slot scan, with no header and the full path), and the list that comes
// back says the file cannot be opened.
TEST_F(LinkEditorTest, AnEditSavedWhenTheFileCannotBeOpenedGetsTheEditorsBox) {
  std::vector<LinkItem> items{NamedLink("A.TXT"), NamedLink("B.TXT")};
  writeLinks(items);
  console.pushKey(keys::kRight);
  console.pushKey(keys::kEnter);
  console.pushText("c.doc");
  console.pushAction([this] {
    shell->dos.fault = [](dos::FaultOp op) {
      return op == dos::FaultOp::kOpen ? dos::Error::kAccessDenied : dos::Error::kOk;
    };
  });
  console.pushKey(keys::kCtrlEnter);
  std::string header, message, listBox;
  captureRow(10, header);
  captureRow(12, message);
  console.pushKey(keys::kEnter);
  captureRow(12, listBox);
  console.pushKey(keys::kEnter);
  EditLinks(*shell);
  EXPECT_TRUE(Contains(header, " ERROR ")) << header;
  EXPECT_TRUE(Contains(message, " Error Encountered reading ZELMLINK.DBF ")) << message;
  EXPECT_TRUE(Contains(listBox, " Error Encountered Opening ZELMLINK.DBF ")) << listBox;
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_TRUE(console.exhausted());
  shell->dos.fault = nullptr;
  EXPECT_EQ(linkBytes(), Bytes(items));
}

TEST_F(LinkEditorTest, ProgramFullNameIsTheFoundNameOrBuiltFromTheDirectory) {
  fs::create_directory(hostFile("sub"));
  writeHostFile("own.exe", "");       // the shell's own directory, D:\ .
  writeHostFile("sub/here.exe", "");  // the current directory
  ASSERT_TRUE(dos::Ok(shell->dos.changeDirectory("D:\\SUB")));
  struct Case {
    const char* program;
    const char* directory;
    const char* fullName;
  };
  for (Case c :
       {Case{"OWN.EXE", "C:\\ELSEWHERE", "D:\\OWN.EXE"},
        Case{"HERE.EXE", "C:\\ELSEWHERE", "HERE.EXE"}, Case{"WP.EXE", "C:\\", "C:\\WP.EXE"},
        Case{"WP.EXE", "\\", "\\WP.EXE"}, Case{"WP.EXE", "", "WP.EXE"},
        Case{"WP.EXE", "C:\\WP", "C:\\WP\\WP.EXE"},
        Case{"WP.EXE", "C:\\UTIL\\", "C:\\UTIL\\\\WP.EXE"}, Case{"WP.EXE", "C:", "C:\\WP.EXE"}}) {
    SCOPED_TRACE(std::string(c.directory) + " " + c.program);
    LinkItem item = MakeLink("A.TXT", c.program);
    item.ProgramDirectory.assign(c.directory);
    EXPECT_EQ(ProgramFullName(*shell, item), c.fullName);
  }
}
