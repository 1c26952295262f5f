#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "links/link_file.hpp"
#include "platform/memory/heap.hpp"
#include "support/link_records.hpp"
#include "support/lock_waiters.hpp"

namespace fs = std::filesystem;

class LinkFileTest : public LinkFixture {
 protected:
  std::vector<std::string> names() {
    LinkNameList list = LoadLinkNames(*shell, kLinkDos);
    std::vector<std::string> out;
    for (int i = 0; i < list.count; ++i) out.push_back(list.entries[i].str());
    return out;
  }
  std::uint8_t attributes(const char* dosName) {
    std::uint8_t a = 0;
    // A file that is not there reads 0.
    dos::BestEffort(shell->dos.getAttributes(dosName, a));
    return a;
  }
};

TEST_F(LinkFileTest, RecordsAreWholeMultiplesOf233AndAnAdditionWritesOverThePartOne) {
  struct Case {
    std::size_t size;
    int listed;
    std::size_t afterAdd;
  };
  for (Case c : {Case{0, 0, 233}, Case{232, 0, 233}, Case{699, 3, 932}, Case{700, 3, 932}}) {
    SCOPED_TRACE(c.size);
    std::string bytes;
    for (std::size_t i = 0; i < c.size; ++i) bytes += static_cast<char>('A' + i % 26);
    // Whole records with filled names, so that none is a free slot.
    for (std::size_t r = 0; r + 233 <= c.size; r += 233) {
      bytes.replace(r, 233, Bytes(NamedLink("DOC" + std::to_string(r / 233) + ".TXT")));
    }
    writeHostFile(kLinkHost, bytes);
    EXPECT_EQ(static_cast<int>(names().size()), c.listed);
    LinkItem item{};
    EXPECT_FALSE(ReadLinkRecord(*shell, kLinkDos, c.listed + 1, item));

    LinkItem added = NamedLink("NEW.TXT");
    ASSERT_EQ(AddLinkRecord(*shell, kLinkDos, added), LinkWrite::kDone);
    std::string after = linkBytes();
    ASSERT_EQ(after.size(), c.afterAdd);
    std::size_t whole = static_cast<std::size_t>(c.listed) * 233;
    EXPECT_EQ(after.substr(0, whole), bytes.substr(0, whole));
    EXPECT_EQ(after.substr(whole), Bytes(added));
  }
}

TEST_F(LinkFileTest, ListShowsTrimmedNamesAfterABlankAndFreeSlotsAsABlank) {
  LinkItem padded = NamedLink(" A.TXT ");
  LinkItem freeSlot = NamedLink("");
  LinkItem noProgram = NamedLink("B.TXT", "");
  writeLinks({padded, freeSlot, noProgram});
  EXPECT_EQ(names(), (std::vector<std::string>{" A.TXT", " ", " B.TXT"}));
}

TEST_F(LinkFileTest, ListStopsAtTwoHundredAndRecordsPastItStayReadable) {
  std::vector<LinkItem> items;
  for (int i = 1; i <= 250; ++i)
    items.push_back(NamedLink(std::string("D").append(std::to_string(i)).append(".TXT")));
  writeLinks(items);
  std::vector<std::string> listed = names();
  ASSERT_EQ(listed.size(), 200u);
  EXPECT_EQ(listed.front(), " D1.TXT");
  EXPECT_EQ(listed.back(), " D200.TXT");
  LinkItem item{};
  ASSERT_TRUE(ReadLinkRecord(*shell, kLinkDos, 250, item));
  EXPECT_EQ(Bytes(item), Bytes(items[249]));
}

TEST_F(LinkFileTest, TheNameListLivesInTheHeapAboveTheMark) {
  writeLinks({NamedLink("A.TXT"), NamedLink("B.TXT")});
  Arena::Mark mark = shell->heap.noteMark();
  LinkNameList list = LoadLinkNames(*shell, kLinkDos);
  ASSERT_EQ(list.count, 2);
  EXPECT_GT(shell->heap.noteMark(), mark);
  shell->heap.releaseMark(mark);
  // With too little heap for even one entry, nothing can be listed.
  void* filler = shell->heap.allocate(shell->heap.freeBytes() - 8);
  ASSERT_NE(filler, nullptr);
  EXPECT_TRUE(LoadLinkNames(*shell, kLinkDos).empty());
  shell->heap.releaseMark(mark);
}

TEST_F(LinkFileTest, RandomBytesAreListedWithinEachFieldsCapacity) {
  std::mt19937 random(1993);
  std::string bytes(233 * 20 + 17, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  writeHostFile(kLinkHost, bytes);
  std::vector<std::string> listed = names();
  ASSERT_EQ(listed.size(), 20u);
  for (const std::string& entry : listed) {
    EXPECT_LE(entry.size(), 13u);
    EXPECT_EQ(entry[0], ' ');
  }
  LinkItem item{};
  ASSERT_TRUE(ReadLinkRecord(*shell, kLinkDos, 7, item));
  EXPECT_EQ(Bytes(item), bytes.substr(6 * 233, 233));
  EXPECT_LE(item.ProgramFullName.str().size(), 80u);
  EXPECT_LE(item.SpaceAfterParameter.str().size(), 1u);
  // Nothing that only reads changes the file.
  EXPECT_EQ(linkBytes(), bytes);
}

TEST_F(LinkFileTest, AdditionsFillTheFreeSlotsInTurnBeforeAppending) {
  LinkItem a = NamedLink("A.TXT"), d = NamedLink("D.TXT");
  writeLinks({a, NamedLink(""), NamedLink("C.TXT", ""), d});
  LinkItem x = MakeLink("X.TXT", "X.EXE"), y = MakeLink("Y.TXT", "Y.EXE"),
           z = MakeLink("Z.TXT", "Z.EXE");
  for (const LinkItem* item : {&x, &y, &z}) {
    ASSERT_EQ(AddLinkRecord(*shell, kLinkDos, *item), LinkWrite::kDone);
  }
  EXPECT_EQ(linkBytes(), Bytes({a, x, y, d, z}));
}

TEST_F(LinkFileTest, ReplacementWritesOnlyItsRecordAndNeverGrowsTheFile) {
  std::vector<LinkItem> items{NamedLink("A.TXT"), NamedLink("B.TXT"), NamedLink("C.TXT")};
  writeLinks(items, "tail");
  LinkItem changed = MakeLink("NEW.TXT", "NEW.EXE");
  ASSERT_EQ(ReplaceLinkRecord(*shell, kLinkDos, 2, changed), LinkWrite::kDone);
  EXPECT_EQ(linkBytes(), Bytes({items[0], changed, items[2]}) + "tail");
  EXPECT_EQ(ReplaceLinkRecord(*shell, kLinkDos, 4, changed), LinkWrite::kWriteFailed);
  EXPECT_EQ(linkBytes(), Bytes({items[0], changed, items[2]}) + "tail");
}

TEST_F(LinkFileTest, FullDiskChangesNothingAndSaysSo) {
  std::vector<LinkItem> items{NamedLink("A.TXT"), NamedLink("B.TXT")};
  writeLinks(items);
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kWrite ? dos::Error::kDiskFull : dos::Error::kOk;
  };
  LinkItem item = MakeLink("C.TXT", "C.EXE");
  EXPECT_EQ(AddLinkRecord(*shell, kLinkDos, item), LinkWrite::kWriteFailed);
  EXPECT_EQ(ReplaceLinkRecord(*shell, kLinkDos, 1, item), LinkWrite::kWriteFailed);
  EXPECT_EQ(linkBytes(), Bytes(items));
}

TEST_F(LinkFileTest, AReadFailureDuringTheSlotSearchWritesNothing) {
  std::vector<LinkItem> items{NamedLink("A.TXT"), NamedLink("B.TXT")};
  writeLinks(items);
  int reads = 0;
  shell->dos.fault = [&reads](dos::FaultOp op) {
    if (op == dos::FaultOp::kRead && ++reads == 2) return dos::Error::kReadFault;
    return dos::Error::kOk;
  };
  EXPECT_EQ(AddLinkRecord(*shell, kLinkDos, MakeLink("C.TXT", "C.EXE")), LinkWrite::kReadFailed);
  EXPECT_EQ(linkBytes(), Bytes(items));
}

TEST_F(LinkFileTest, ReadOnlyAndHiddenLinkFilesAreUsedAndKeepTheirAttributes) {
  std::vector<LinkItem> items{NamedLink("A.TXT")};
  writeLinks(items);
  ASSERT_TRUE(dos::Ok(shell->dos.setAttributes(kLinkDos, 0x01 | 0x02 | 0x20)));
  EXPECT_EQ(names(), std::vector<std::string>{" A.TXT"});
  LinkItem added = MakeLink("B.TXT", "B.EXE");
  ASSERT_EQ(AddLinkRecord(*shell, kLinkDos, added), LinkWrite::kDone);
  EXPECT_EQ(linkBytes(), Bytes({items[0], added}));
  EXPECT_EQ(attributes(kLinkDos), 0x01 | 0x02 | 0x20);
}

// Another shell holds the link file while it fills its one free slot: an
// addition waits for it (its wait shows in /proc/locks) and then takes the
// next place, so neither link is lost.
TEST_F(LinkFileTest, AnAdditionWaitsForAnotherShellsLockAndKeepsItsLink) {
  writeLinks({NamedLink("A.TXT"), NamedLink("")});
  int locked[2];
  int go[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dos::Dos other({{'C', "/"}, {'D', root}}, root + "/ZELM", root, {});
    int token = -1;
    if (!dos::Ok(other.lockFile(kLinkDos, token))) ::_exit(1);
    char byte = 'L';
    if (::write(locked[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(2);
    dos::RecordFile file(other, kLinkLayoutSize);
    std::string theirs = Bytes(NamedLink("OTHER.TXT"));
    if (!dos::Ok(file.openExisting(kLinkDos)) || !dos::Ok(file.write(1, theirs.data())) ||
        !dos::Ok(file.close())) {
      ::_exit(3);
    }
    other.unlockFile(token);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);
  std::atomic<bool> done{false};
  LinkWrite added = LinkWrite::kOpenFailed;
  std::thread adder([&] {
    added = AddLinkRecord(*shell, kLinkDos, NamedLink("NEW.TXT"));
    done = true;
  });
  bool waited = testsupport::WaitForLockWaiter(hostFile(kLinkHost), [&] { return done.load(); });
  EXPECT_FALSE(done) << "the addition did not wait while the other shell held the file";
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  adder.join();
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  for (int fd : {locked[0], locked[1], go[0], go[1]}) ::close(fd);
  EXPECT_TRUE(waited);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(added, LinkWrite::kDone);
  EXPECT_EQ(names(), (std::vector<std::string>{" A.TXT", " OTHER.TXT", " NEW.TXT"}));
}

TEST_F(LinkFileTest, ADirectoryUnderTheNameIsNoLinkFileAndCannotBeCreated) {
  fs::create_directory(hostFile(kLinkHost));
  bool found = true;
  EXPECT_EQ(ResolveLinkFilePath(*shell, &found), kLinkDos);
  EXPECT_FALSE(found);
  EXPECT_TRUE(LoadLinkNames(*shell, kLinkDos).empty());
  EXPECT_FALSE(CreateLinkFile(*shell, kLinkDos));
  EXPECT_EQ(AddLinkRecord(*shell, kLinkDos, NamedLink("A.TXT")), LinkWrite::kOpenFailed);
  EXPECT_TRUE(fs::is_directory(hostFile(kLinkHost)));
}

TEST_F(LinkFileTest, CreationEmptiesAnOlderFileAndFailsInAMissingDirectory) {
  writeLinks({NamedLink("A.TXT")});
  ASSERT_TRUE(CreateLinkFile(*shell, kLinkDos));
  EXPECT_EQ(linkBytes(), "");
  EXPECT_FALSE(CreateLinkFile(*shell, "D:\\NODIR\\LINKS.DBF"));
}

TEST_F(LinkFileTest, PathComesFromTheHomeDirectoryOrTheOptionAsGiven) {
  fs::create_directory(hostFile("sub"));
  writeHostFile("OTHER.DBF", "");  // in the shell's own directory, D:\ .
  ASSERT_TRUE(dos::Ok(shell->dos.changeDirectory("D:\\SUB")));
  struct Case {
    const char* option;
    const char* path;
    bool found;
  };
  for (Case c :
       {Case{"ZELMLINK.DBF", "D:\\ZELMLINK.DBF", false}, Case{"MISSING.DBF", "MISSING.DBF", false},
        Case{"  C:\\LINKS\\MY.DBF ", "C:\\LINKS\\MY.DBF", false},
        Case{"OTHER.DBF", "D:\\OTHER.DBF", true}}) {
    SCOPED_TRACE(c.option);
    shell->LinkFileName = c.option;
    bool found = !c.found;
    EXPECT_EQ(ResolveLinkFilePath(*shell, &found), c.path);
    EXPECT_EQ(found, c.found);
  }
}
