#include <gtest/gtest.h>

#include <filesystem>

#include "links/link_file.hpp"
#include "links/links.hpp"
#include "run/run_loops.hpp"
#include "support/link_records.hpp"

namespace fs = std::filesystem;

namespace {

LinkItem Letter(const std::string& parameters, const std::string& space,
                const std::string& directory) {
  LinkItem item = MakeLink("LETTER.TXT", "WP.EXE");
  item.ProgramParameters.assign(parameters);
  item.SpaceAfterParameter.assign(space);
  item.DocumentDirectory.assign(directory);
  item.ProgramFullName.assign("D:\\WP.EXE");
  return item;
}

}  // namespace

class LinkRunnerTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    writeHostFile("wp.exe", "");
    fs::create_directory(hostFile("docs"));
  }
  // Notes the text of a screen row when the script reaches this point.
  void captureRow(int row, std::string& into) {
    console.pushAction([this, row, &into] { into = console.rowText(row); });
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(LinkRunnerTest, CommandTailJoinsParametersDirectoryAndDocument) {
  fs::create_directories(hostFile("sub"));
  struct Case {
    const char* parameters;
    const char* space;
    const char* directory;
    const char* current;
    const char* tail;
  };
  for (Case c : {
           Case{"/R", "N", "C:\\DOCS", "D:\\", " /RC:\\DOCS\\LETTER.TXT"},
           Case{"/R", "Y", "C:\\DOCS", "D:\\", " /R C:\\DOCS\\LETTER.TXT"},
           Case{"/R", "y", "C:\\DOCS", "D:\\", " /RC:\\DOCS\\LETTER.TXT"},
           Case{"", "", "C:\\", "D:\\", " C:\\LETTER.TXT"},
           Case{"", "", "\\", "D:\\", " \\LETTER.TXT"},
           Case{"", "", "C:", "D:\\", " C:\\LETTER.TXT"},
           Case{"-x", "Y", "", "D:\\", " -x D:\\LETTER.TXT"},
           Case{"-x", "Y", "", "D:\\SUB", " -x D:\\SUB\\LETTER.TXT"},
       }) {
    SCOPED_TRACE(std::string(c.directory) + " in " + c.current);
    ASSERT_TRUE(dos::Ok(shell->dos.changeDirectory(c.current)));
    EXPECT_EQ(LinkCommandTail(*shell, Letter(c.parameters, c.space, c.directory)), c.tail);
  }
}

TEST_F(LinkRunnerTest, CommandTailIsCutAtEightyCharacters) {
  // An empty document directory takes the current one, which can be long.
  std::string deep = "D:";
  std::string host = root;
  for (const char* part : {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF",
                           "GGGGGGGG", "HHHHHHHH"}) {
    deep += std::string("\\") + part;
    host += std::string("/") + part;
  }
  fs::create_directories(host);
  ASSERT_TRUE(dos::Ok(shell->dos.changeDirectory(deep)));
  LinkItem item = Letter("/PARAMETERS", "Y", "");
  std::string whole = "/PARAMETERS " + deep + "\\LETTER.TXT";
  ASSERT_GT(whole.size(), 80u);
  std::string tail = LinkCommandTail(*shell, item);
  EXPECT_EQ(tail.size(), 80u);
  EXPECT_EQ(tail, " " + whole.substr(0, 79));
}

TEST_F(LinkRunnerTest, EnterRunsTheProgramOnTheDocumentInItsDirectory) {
  writeLinks({Letter("/R", "N", "D:\\DOCS")});
  std::string hint, header;
  captureRow(25, hint);
  captureRow(3, header);
  console.pushKey(keys::kEnter);
  std::string command = LinkRunner(*shell);
  EXPECT_EQ(command, "D:\\WP.EXE /RD:\\DOCS\\LETTER.TXT");
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\DOCS");
  EXPECT_EQ(console.text(1, 30, 10), "LETTER.TXT");
  EXPECT_EQ(shell->windows.count(), 0);
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_EQ(hint.substr(0, 12), "\x11\xC4\xD9\x18\x19\xC4\x10\x11\xC4 = ");
  EXPECT_EQ(hint.substr(9),
            " = Select/Move; ESC = Menu; Alt E = Edit; Alt D = Delete; Alt S = Setup");
  EXPECT_TRUE(Contains(header, " Run LINKED File "));
}

TEST_F(LinkRunnerTest, TypingSearchesTheListIncrementally) {
  std::vector<LinkItem> items;
  for (const char* name : {"ALPHA.TXT", "BETA.TXT", "BRAVO.TXT", "BOX.TXT"}) {
    LinkItem item = Letter("", "", "D:\\DOCS");
    item.DocumentName.assign(name);
    items.push_back(item);
  }
  writeLinks(items);
  console.pushText("bR");
  console.pushKey(keys::kEnter);
  EXPECT_EQ(LinkRunner(*shell), "D:\\WP.EXE D:\\DOCS\\BRAVO.TXT");
}

TEST_F(LinkRunnerTest, NoLinkFileEndsTheLoopAfterTheMessage) {
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists);
    if (exists) writeHostFile(kLinkHost, std::string(232, 'x'));
    std::string message;
    captureRow(12, message);
    console.pushKey(keys::kEnter);
    shell->RunLoopStop = false;
    EXPECT_EQ(LinkRunner(*shell), "");
    EXPECT_TRUE(Contains(message, " No LINKED File! Use the \"SETUP\" Option "));
    EXPECT_TRUE(shell->RunLoopStop);
    EXPECT_EQ(shell->windows.count(), 0);
  }
}

TEST_F(LinkRunnerTest, EscInTheListEndsTheLoop) {
  writeLinks({Letter("", "", "")});
  console.pushKey(keys::kEsc);
  EXPECT_EQ(LinkRunner(*shell), "");
  EXPECT_TRUE(shell->RunLoopStop);
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
}

TEST_F(LinkRunnerTest, PasswordIsCutToThirtyFiveAndTrimmedOnBothSides) {
  struct Case {
    std::string typed;
    bool accepted;
  };
  const std::string stored = "ABCDEFGHIJKLMNO";
  for (const Case& c :
       {Case{"  " + stored + "  ", true}, Case{"abcdefghijklmno", false}, Case{stored + "X", false},
        Case{stored + std::string(20, ' ') + "X", true}}) {
    SCOPED_TRACE(c.typed);
    LinkItem item = Letter("", "", "D:\\DOCS");
    item.LinkPassword.assign(stored);
    writeLinks({item});
    std::string message;
    console.pushKey(keys::kEnter);
    console.pushText(c.typed);
    console.pushKey(keys::kEnter);
    if (!c.accepted) {
      captureRow(12, message);
      console.pushKey(keys::kEnter);
    }
    std::string result = LinkRunner(*shell);
    if (c.accepted) {
      EXPECT_EQ(result, "D:\\WP.EXE D:\\DOCS\\LETTER.TXT");
    } else {
      EXPECT_EQ(result, "EXTRA");
      EXPECT_TRUE(Contains(message, " You have supplied an Invalid Password! "));
    }
    EXPECT_TRUE(console.exhausted());
    EXPECT_EQ(shell->dos.changeDirectory("D:\\"), dos::Error::kOk);
  }
}

TEST_F(LinkRunnerTest, AbandonedPasswordShowsTheListAgain) {
  LinkItem item = Letter("", "", "D:\\DOCS");
  item.LinkPassword.assign("pw");
  writeLinks({item});
  console.pushKey(keys::kEnter);
  console.pushKey(keys::kEsc);
  EXPECT_EQ(LinkRunner(*shell), "EXTRA");
  EXPECT_TRUE(console.exhausted());
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
}

TEST_F(LinkRunnerTest, MissingProgramOrDirectoryShowsTheListAgain) {
  LinkItem noProgram = Letter("", "", "D:\\DOCS");
  noProgram.ProgramFullName.assign("D:\\TOOLS\\ED.EXE");
  LinkItem noDirectory = Letter("", "", "D:\\NOPE");
  writeLinks({noProgram, noDirectory});
  std::string message;
  console.pushKey(keys::kEnter);
  captureRow(12, message);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(LinkRunner(*shell), "EXTRA");
  EXPECT_TRUE(Contains(message, " Can't find ED.EXE! Check your program PATH."));

  console.pushKey(keys::kRight);  // the second entry, in the next column
  console.pushKey(keys::kEnter);
  captureRow(12, message);
  console.pushKey(keys::kEnter);
  EXPECT_EQ(LinkRunner(*shell), "EXTRA");
  EXPECT_TRUE(Contains(message, " Invalid Path! \"D:\\NOPE\""));
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
  EXPECT_EQ(shell->windows.count(), 0);
}

// Another shell deletes a link while this list is shown: Enter runs the link
// that was chosen, where the deletion moved it, or says that it is gone; it
// never runs whatever record now sits in the chosen place.
TEST_F(LinkRunnerTest, EnterAfterAnotherShellsDeletionRunsTheChosenLinkOrSaysItIsGone) {
  auto named = [](const char* name) {
    LinkItem item = Letter("", "", "D:\\DOCS");
    item.DocumentName.assign(name);
    return item;
  };
  const LinkItem x = named("RANX.TXT"), y = named("RANY.TXT"), z = named("RANZ.TXT");
  struct Case {
    const char* what;
    std::vector<LinkItem> after;  // the file once the other shell is done
    bool second;                  // RANY chosen, else RANX
    const char* command;          // empty: the box, and the list again
  } cases[] = {
      {"RANX deleted, the file compacted", {y, z}, false, ""},
      {"RANX deleted, its record blanked", {Blanked(x), y, z}, false, ""},
      {"RANY moved up by the deletion of RANX", {y, z}, true, "D:\\WP.EXE D:\\DOCS\\RANY.TXT"},
      {"RANY blanked, another RANY made twice", {x, Blanked(y), z, y, y}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeLinks({x, y, z});
    std::vector<LinkItem> after = c.after;
    console.pushAction([this, after] { writeLinks(after); });
    if (c.second) console.pushKey(keys::kRight);
    console.pushKey(keys::kEnter);
    std::string message;
    if (*c.command == '\0') {
      captureRow(12, message);
      console.pushKey(keys::kEnter);
    }
    shell->RunLoopStop = false;
    std::string result = LinkRunner(*shell);
    if (*c.command != '\0') {
      EXPECT_EQ(result, c.command);
    } else {
      EXPECT_EQ(result, "EXTRA");
      EXPECT_TRUE(Contains(message, kLinkChangedMessage));
      EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
    }
    EXPECT_TRUE(console.exhausted());
    EXPECT_EQ(shell->dos.changeDirectory("D:\\"), dos::Error::kOk);
  }
}

TEST_F(LinkRunnerTest, AltKeysLeadToTheEditorAndTheDeletionAndNeverCarryOver) {
  writeLinks({Letter("", "", "D:\\DOCS"), Letter("", "", "D:\\DOCS")});
  console.pushKey(keys::kAltE);
  console.pushKey(keys::kEsc);  // abandons the entry screen
  EXPECT_EQ(LinkRunner(*shell), "EXTRA");
  EXPECT_EQ(shell->LinkExitCommand, "EDIT");
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_EQ(shell->windows.count(), 0);

  console.pushKey(keys::kAltD);
  console.pushText("Y");
  EXPECT_EQ(LinkRunner(*shell), "EXTRA");
  EXPECT_EQ(linkBytes().size(), 233u);
  EXPECT_EQ(shell->windows.count(), 0);

  console.pushKey(keys::kEnter);
  EXPECT_EQ(LinkRunner(*shell), "D:\\WP.EXE D:\\DOCS\\LETTER.TXT");
  EXPECT_EQ(shell->LinkExitCommand, "");
  EXPECT_TRUE(console.exhausted());
}

// The whole way from the list to the program, through the command processor:
// the DOS words of the line reach the program as host paths in their real case.
TEST_F(LinkRunnerTest, TheRunLoopOpensTheDocumentByItsHostPath) {
  writeHostFile("docs/letter.txt", "Dear Ann");
  writeHostFile("rec.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" \"$(pwd)\" > \"" + root + "/args\"\n");
  fs::permissions(hostFile("rec.exe"), fs::perms::owner_all);
  LinkItem item = Letter("/R", "Y", "D:\\DOCS");
  item.ProgramFullName.assign("D:\\REC.EXE");
  writeLinks({item});
  shell->SwapMode = "NOSWAP";
  console.pushKey(keys::kEnter);
  LinkRunLoop(*shell);
  EXPECT_EQ(readHostFile("args"), "/R\n" + root + "/docs/letter.txt\n" + root + "/docs\n");
  EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
  EXPECT_FALSE(shell->RunLoopStop);
}
