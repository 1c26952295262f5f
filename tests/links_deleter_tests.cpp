/*
 * Deletes records from a link file through LinkDeleter and compares the bytes left on disk with
 * the expected records. Number 0 opens the list, while a record number, counted from 1, together
 * with the command "DEL" goes straight to that record. The failure tests show the order of the
 * work: a temporary file is created beside the link file, the record is blanked in place, the
 * remaining records are written to the temporary file, and a rename puts that file in place. The
 * `dos.fault` hook lets a test fail a chosen DOS call or look at the state just before it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "links/link_file.hpp"
#include "links/links.hpp"
#include "support/link_records.hpp"

class LinkDeleterTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    // The record the tests delete has text in every field but the password
    // (which the deleter would ask for), so that a length byte a deletion
    // leaves shows in the blanked record.
    LinkItem b = NamedLink("B.TXT");
    b.DocumentDirectory.assign("D:\\DOCS");
    b.ProgramDirectory.assign("D:\\");
    b.ProgramParameters.assign("/X");
    b.SpaceAfterParameter.assign("Y");
    items = {NamedLink("A.TXT"), b, NamedLink("C.TXT")};
    writeLinks(items);
  }
  // The action runs when its turn in the queue comes, so it must stand after the key that brings
  // up the screen and before the key that removes it. `into` is held by reference and has to
  // outlive the call under test.
  void captureRow(int row, std::string& into) {
    console.pushAction([this, row, &into] { into = console.rowText(row); });
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  // Deletes record n as Alt D in another list does, answering the question.
  void deleteRecord(int n, const std::string& answer = "Y") {
    shell->LinkExitCommand = "DEL";
    console.pushText(answer);
    LinkDeleter(*shell, n);
  }
  void drainKeys() {
    while (console.keyWaiting()) console.readKey();
  }
  std::vector<LinkItem> items;
};

TEST_F(LinkDeleterTest, TemporaryFileLiesBesideTheLinkFile) {
  struct Case {
    const char* link;
    const char* temp;
  };
  // Everything up to the last backslash or colon is kept, so "C:ZELMLINK.DBF" gives
  // "C:MENUFILE.$$$". Both names must lie on one drive, because a DOS rename cannot move a file to
  // another.
  for (Case c :
       {Case{"C:\\ZM\\ZELMLINK.DBF", "C:\\ZM\\MENUFILE.$$$"},
        Case{"C:\\ZELMLINK.DBF", "C:\\MENUFILE.$$$"}, Case{"ZELMLINK.DBF", "MENUFILE.$$$"},
        Case{"\\ZELMLINK.DBF", "\\MENUFILE.$$$"}, Case{"C:ZELMLINK.DBF", "C:MENUFILE.$$$"}}) {
    EXPECT_EQ(LinkTempFileName(c.link), c.temp);
  }
}

TEST_F(LinkDeleterTest, TheChosenItemGoesWithEveryFreeSlotAndTheRestKeepsItsOrder) {
  LinkItem noProgram = NamedLink("D.TXT", "");  // a filled DocumentName is kept
  // B.TXT is the third record, since the free slot before it counts. "partial" is a tail shorter
  // than a record, which the rewrite drops along with the free slot.
  writeLinks({items[0], NamedLink(""), items[1], noProgram, items[2]}, "partial");
  std::string header, question;
  captureRow(3, header);
  console.pushKey(keys::kRight);  // entry 3, at the top of the second column
  console.pushKey(keys::kEnter);
  captureRow(12, question);
  console.pushText("y");
  LinkDeleter(*shell, 0);
  EXPECT_TRUE(Contains(header, " Delete LINKED Item "));
  EXPECT_TRUE(Contains(question, " Link Item \"B.TXT\" is to be DELETED "));
  EXPECT_EQ(linkBytes(), Bytes({items[0], noProgram, items[2]}));
  EXPECT_FALSE(hostExists("MENUFILE.$$$"));
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_FALSE(shell->DeleteLoopStop);
  EXPECT_EQ(shell->windows.count(), 0);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkDeleterTest, RecordsPastTheTwoHundredthAreCopiedUnchanged) {
  std::vector<LinkItem> many;
  for (int i = 1; i <= 250; ++i)
    many.push_back(NamedLink(std::string("D").append(std::to_string(i)).append(".TXT")));
  writeLinks(many);
  deleteRecord(5);
  many.erase(many.begin() + 4);
  EXPECT_EQ(linkBytes(), Bytes(many));
}

TEST_F(LinkDeleterTest, DeletingTheLastItemLeavesAnEmptyFileAndEndsTheLoops) {
  writeLinks({items[0]});
  // With its only record gone the file remains, zero bytes long, and RunLoopStop is set. The list
  // opened on the empty file afterwards sets DeleteLoopStop.
  deleteRecord(1);
  EXPECT_EQ(linkBytes(), "");
  EXPECT_TRUE(hostExists(kLinkHost));
  EXPECT_TRUE(shell->RunLoopStop);

  std::string box;
  captureRow(12, box);
  console.pushKey(keys::kEnter);
  LinkDeleter(*shell, 0);
  EXPECT_TRUE(Contains(box, " No LINKED Item! Use the \"SETUP\" Option "));
  EXPECT_TRUE(shell->DeleteLoopStop);
}

TEST_F(LinkDeleterTest, NoEscOrEscInTheListChangeNothing) {
  console.pushKey(keys::kEnter);  // not an answer: the question waits
  deleteRecord(2, "N");
  deleteRecord(2, "\x1B");
  console.pushKey(keys::kEsc);
  shell->LinkExitCommand.clear();
  LinkDeleter(*shell, 0);
  EXPECT_TRUE(shell->DeleteLoopStop);
  EXPECT_FALSE(shell->RunLoopStop);
  EXPECT_EQ(linkBytes(), Bytes(items));
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkDeleterTest, PasswordIsCutToFifteenBeforeItIsTrimmed) {
  // Exactly the fifteen characters that the deleter keeps. A leading space pushes the last letter
  // out: 16 typed characters are cut to a space and "ABCDEFGHIJKLMN", which is one letter short
  // once trimmed. "ZZZ" lies past the cut and does no harm. The lower-case entry is refused
  // because the comparison minds case.
  const std::string stored = "ABCDEFGHIJKLMNO";
  items[1].LinkPassword.assign(stored);
  struct Case {
    std::string typed;
    bool deleted;
  };
  for (const Case& c :
       {Case{"abcdefghijklmno", false}, Case{" " + stored, false}, Case{stored + "ZZZ", true}}) {
    SCOPED_TRACE(c.typed);
    writeLinks(items);
    std::string box;
    shell->LinkExitCommand = "DEL";
    console.pushText(c.typed);
    console.pushKey(keys::kEnter);
    if (c.deleted) {
      console.pushText("Y");
    } else {
      captureRow(12, box);
      console.pushKey(keys::kEnter);
    }
    LinkDeleter(*shell, 2);
    EXPECT_EQ(linkBytes(), c.deleted ? Bytes({items[0], items[2]}) : Bytes(items));
    EXPECT_EQ(Contains(box, " You have supplied an Invalid Password!! "), !c.deleted);
    EXPECT_TRUE(console.exhausted());
  }
  shell->LinkExitCommand = "DEL";
  // The last round deleted B.TXT, so record 2 is now C.TXT, which has no password. Esc therefore
  // answers the question itself, and both records stay.
  console.pushKey(keys::kEsc);
  LinkDeleter(*shell, 2);
  EXPECT_EQ(linkBytes(), Bytes({items[0], items[2]}));
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkDeleterTest, AltEAndAltSInTheListLeadToTheEditorAndTheMaker) {
  console.pushKey(keys::kAltE);
  console.pushKey(keys::kEsc);  // abandons the edit
  LinkDeleter(*shell, 0);
  EXPECT_EQ(linkBytes(), Bytes(items));
  EXPECT_FALSE(shell->DeleteLoopStop);

  // No answer about another item is queued: Alt S sets SkipAnotherQuestion, so the call returns
  // once the one item is saved.
  console.pushKey(keys::kAltS);
  console.pushText("X.TXT");
  console.pushKey(keys::kEnter);
  console.pushKey(keys::kEnter);
  console.pushText("X.EXE");
  console.pushKey(keys::kF2);
  LinkDeleter(*shell, 0);
  EXPECT_TRUE(shell->SkipAnotherQuestion);
  EXPECT_EQ(linkBytes().size(), 4u * 233);
  EXPECT_FALSE(shell->DeleteLoopStop);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkDeleterTest, AReadOnlyHiddenLinkFileIsRewrittenAndKeepsItsAttributes) {
  // Read-only, hidden and archive, together 0x23. The rewritten file is a new one under the old
  // name, so the attributes have to be carried over to it.
  ASSERT_TRUE(dos::Ok(shell->dos.setAttributes(kLinkDos, 0x01 | 0x02 | 0x20)));
  deleteRecord(1);
  EXPECT_EQ(linkBytes(), Bytes({items[1], items[2]}));
  std::uint8_t attributes = 0;
  EXPECT_EQ(shell->dos.getAttributes(kLinkDos, attributes), dos::Error::kOk);
  EXPECT_EQ(attributes, 0x01 | 0x02 | 0x20);
}

TEST_F(LinkDeleterTest, EachFailureHasItsMessageAndLeavesTheLinkFileWhole) {
  struct Case {
    dos::FaultOp op;
    int occurrence;  // which call of that kind fails
    const char* message;
    bool blanked;  // the record was already blanked in the link file
  };
  // The occurrence tells the two writes apart: the first blanks the record in the link file, the
  // second fills the temporary file. Creation fails before any blanking, so only the last two rows
  // leave a blanked record. The two write messages differ in the case of one letter, which the
  // search does notice.
  for (Case c : {Case{dos::FaultOp::kCreate, 1, " Error Encountered Writing to Disk!", false},
                 Case{dos::FaultOp::kWrite, 1, " Error Writing to D:\\ZELMLINK.DBF", false},
                 Case{dos::FaultOp::kWrite, 2, " Error writing to D:\\ZELMLINK.DBF", true},
                 Case{dos::FaultOp::kRename, 1,
                      " Cannot put MENUFILE.$$$ in place of ZELMLINK.DBF ", true}}) {
    SCOPED_TRACE(c.message);
    writeLinks(items);
    int seen = 0;
    shell->dos.fault = [&seen, c](dos::FaultOp op) {
      if (op == c.op && ++seen == c.occurrence) return dos::Error::kDiskFull;
      return dos::Error::kOk;
    };
    std::string box;
    shell->RunLoopStop = false;
    shell->LinkExitCommand = "DEL";
    console.pushText("Y");
    captureRow(12, box);
    console.pushKey(keys::kEnter);
    LinkDeleter(*shell, 2);
    // The hook refers to the local `seen`, so it must go before the round ends.
    shell->dos.fault = nullptr;
    EXPECT_TRUE(Contains(box, c.message));
    std::vector<LinkItem> expected = items;
    if (c.blanked) expected[1] = Blanked(items[1]);
    EXPECT_EQ(linkBytes(), Bytes(expected));
    EXPECT_FALSE(hostExists("MENUFILE.$$$"));
    EXPECT_TRUE(shell->RunLoopStop);
    EXPECT_EQ(shell->windows.count(), 0);
    EXPECT_TRUE(console.exhausted());
  }
}

// A deleted record that stays in the file as a blank (a rewrite that could
// not be put in place) keeps no trace of its password.
TEST_F(LinkDeleterTest, ABlankedRecordKeepsNoPassword) {
  items[1].LinkPassword.assign("SECRET");
  writeLinks(items);
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kRename ? dos::Error::kAccessDenied : dos::Error::kOk;
  };
  shell->LinkExitCommand = "DEL";
  console.pushText("SECRET");
  console.pushKey(keys::kEnter);
  console.pushText("Y");
  console.pushKey(keys::kEnter);  // the box that the rename failed
  LinkDeleter(*shell, 2);
  shell->dos.fault = nullptr;
  std::string bytes = linkBytes();
  ASSERT_EQ(bytes.size(), 3 * sizeof(LinkItem));
  EXPECT_EQ(bytes.find("SECRET"), std::string::npos);
  LinkItem left{};
  // The blanked record is the second, so it starts one record length into the bytes. It counts as
  // free because its DocumentName has length 0.
  std::memcpy(static_cast<void*>(&left), bytes.data() + sizeof(LinkItem), sizeof left);
  EXPECT_EQ(left.DocumentName.length, 0);
  EXPECT_TRUE(console.exhausted());
}

TEST_F(LinkDeleterTest, TheDeletingLineShowsWhileTheFileIsRewritten) {
  std::vector<std::string> shown;
  // Fails nothing: the hook only gives a moment during the rewrite at which the screen can be
  // read. A second rename would add three more rows and break the count below.
  shell->dos.fault = [&](dos::FaultOp op) {
    if (op == dos::FaultOp::kRename) {
      for (int row = 8; row <= 10; ++row) shown.push_back(console.shownRowText(row));
    }
    return dos::Error::kOk;
  };
  deleteRecord(2);
  shell->dos.fault = nullptr;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(Contains(shown[0], " Delete LINK ")) << shown[0];
  EXPECT_TRUE(Contains(shown[2], "         Deleting B.TXT ... ")) << shown[2];
  EXPECT_EQ(linkBytes(), Bytes({items[0], items[2]}));
}

// The link file's own name survives in the message however deep its directory.
TEST_F(LinkDeleterTest, AFailedRenameNamesTheLinkFileInADeepDirectory) {
  // Six directories of eight letters make a path of 2 + 6 * 9 = 56 characters, 69 with the file
  // name, yet both file names have to appear in the box.
  const std::string dir(8, 'D');
  std::string hostDir, dosDir = "D:";
  for (int i = 0; i < 6; ++i) {
    hostDir += (i ? "/" : "") + dir;
    dosDir += "\\" + dir;
  }
  std::filesystem::create_directories(hostFile(hostDir));
  writeHostFile(hostDir + "/" + kLinkHost, Bytes(items));
  shell->LinkFileName = dosDir + "\\ZELMLINK.DBF";
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kRename ? dos::Error::kAccessDenied : dos::Error::kOk;
  };
  std::string box;
  shell->LinkExitCommand = "DEL";
  console.pushText("Y");
  captureRow(12, box);
  console.pushKey(keys::kEnter);
  LinkDeleter(*shell, 2);
  shell->dos.fault = nullptr;
  EXPECT_TRUE(Contains(box, "MENUFILE.$$$")) << box;
  EXPECT_TRUE(Contains(box, "ZELMLINK.DBF")) << box;
  EXPECT_EQ(readHostFile(hostDir + "/" + kLinkHost),
            Bytes({items[0], Blanked(items[1]), items[2]}));
}

// Stops the deletion at each DOS call in turn. Before every call, and after the
// failure, the link file's name holds the whole old file (its record blanked
// or not) or the whole new one.
TEST_F(LinkDeleterTest, AFailureAtAnyStepNeverLosesTheLinkFile) {
  const std::string old = Bytes(items);
  const std::string blanked = Bytes({items[0], Blanked(items[1]), items[2]});
  const std::string rewritten = Bytes({items[0], items[2]});
  auto whole = [&](const std::string& bytes) {
    return bytes == old || bytes == blanked || bytes == rewritten;
  };
  std::set<dos::FaultOp> failedOps;
  // Round n fails the n-th DOS call. The loop ends in the first round that needs fewer than n
  // calls, where nothing failed and the deletion must have succeeded.
  for (int failAt = 1;; ++failAt) {
    SCOPED_TRACE(failAt);
    writeLinks(items);
    int calls = 0;
    bool failed = false;
    dos::FaultOp failedOp{};
    bool alwaysWhole = true;
    shell->dos.fault = [&](dos::FaultOp op) {
      // Looked at before the call is counted or failed. Once false it stays false, so damage that
      // a later step repairs still shows.
      alwaysWhole = alwaysWhole && hostExists(kLinkHost) && whole(linkBytes());
      if (++calls != failAt) return dos::Error::kOk;
      failed = true;
      failedOp = op;
      failedOps.insert(op);
      return op == dos::FaultOp::kRead ? dos::Error::kReadFault : dos::Error::kDiskFull;
    };
    shell->LinkExitCommand = "DEL";
    console.pushText("Y");
    console.pushKey(keys::kEnter);
    console.pushKey(keys::kEnter);
    LinkDeleter(*shell, 2);
    shell->dos.fault = nullptr;
    // The queued Enters answer the boxes of a failure; those a round did not need would otherwise
    // be read by the next one.
    drainKeys();
    EXPECT_TRUE(alwaysWhole);
    EXPECT_TRUE(whole(linkBytes()));
    EXPECT_EQ(shell->windows.count(), 0);
    if (!failed) {
      EXPECT_EQ(linkBytes(), rewritten);
      break;
    }
    // The temporary file stays behind only when erasing it was the call that failed.
    if (failedOp != dos::FaultOp::kErase) {
      EXPECT_FALSE(hostExists("MENUFILE.$$$"));
    }
    // A file left by a failed erase must not be there when the next round creates its own.
    std::remove(hostFile("MENUFILE.$$$").c_str());
    ASSERT_LT(failAt, 200);
  }
  // Guards the sweep itself: if one of these kinds was never made to fail, the checks above would
  // not have covered it.
  for (dos::FaultOp op : {dos::FaultOp::kOpen, dos::FaultOp::kRead, dos::FaultOp::kCreate,
                          dos::FaultOp::kWrite, dos::FaultOp::kClose, dos::FaultOp::kRename}) {
    EXPECT_TRUE(failedOps.count(op)) << static_cast<int>(op);
  }
}
