#include <algorithm>
#include <set>

#include "support/temp_drive.hpp"

namespace {

using dos::Error;
namespace attr = dos::attr;

class DosFind : public TempDrive {
 protected:
  void SetUp() override {
    TempDrive::SetUp();
    write("Games.zlm", "12345");
    write("work.ZLM", "");
    write("readme", "");
    write("locked.zlm", "", 0444);
    write("a.b.c", "");
    write("LongName.Text", "");
    write("ab.zlm", "");
    mkdir("SubDir");
    write("SubDir/inner.txt", "");
  }

  // Every name found, sorted (the order is the directory's).
  std::set<std::string> find(const char* pattern, std::uint8_t mask) {
    std::set<std::string> names;
    dos::FindData data;
    for (Error e = dos->findFirst(pattern, mask, data); e == Error::kOk; e = dos->findNext(data)) {
      EXPECT_TRUE(names.insert(data.name).second) << data.name;
    }
    return names;
  }
};

TEST_F(DosFind, PatternsFollowDosNameAndExtensionRules) {
  using Names = std::set<std::string>;
  struct Case {
    const char* pattern;
    Names names;
  };
  const Case cases[] = {
      {"*.ZLM", {"GAMES.ZLM", "WORK.ZLM", "LOCKED.ZLM", "AB.ZLM"}},
      {"*.zlm", {"GAMES.ZLM", "WORK.ZLM", "LOCKED.ZLM", "AB.ZLM"}},
      {"D:\\*.ZLM", {"GAMES.ZLM", "WORK.ZLM", "LOCKED.ZLM", "AB.ZLM"}},
      {"????.ZLM", {"WORK.ZLM", "AB.ZLM"}},  // "?" also matches the end of the name
      {"G*.Z?M", {"GAMES.ZLM"}},
      {"G*S.ZLM", {"GAMES.ZLM"}},  // what follows "*" in a field does not count
      {"*.", {"README"}},          // no extension
      {"*", {"README"}},
      {"*.*",
       {"GAMES.ZLM", "WORK.ZLM", "README", "LOCKED.ZLM", "A.B.C", "LONGNAME.TEXT", "AB.ZLM"}},
      {"*.C", {"A.B.C"}},
      {"GAMES.ZLM", {"GAMES.ZLM"}},
      {"A?.ZLM", {"AB.ZLM"}},
      {"*.TXT", {}},
      {"SUBDIR\\*.*", {"INNER.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(find(c.pattern, 0), c.names);
  }
}

TEST_F(DosFind, TheMaskAdmitsDirectoriesAndHiddenOrSystemEntries) {
  EXPECT_EQ(find("S*", 0), std::set<std::string>{});
  EXPECT_EQ(find("S*", attr::kDirectory), std::set<std::string>{"SUBDIR"});
  // Read-only and archive files are normal files for the mask.
  EXPECT_EQ(find("LOCKED.ZLM", 0), std::set<std::string>{"LOCKED.ZLM"});
  // Outside a root, "." and ".." come first, as directories.
  dos::FindData data;
  ASSERT_EQ(dos->findFirst("D:\\SUBDIR\\*.*", attr::kDirectory, data), Error::kOk);
  EXPECT_EQ(data.name, ".");
  EXPECT_EQ(data.attributes, attr::kDirectory);
  ASSERT_EQ(dos->findNext(data), Error::kOk);
  EXPECT_EQ(data.name, "..");
  ASSERT_EQ(dos->findNext(data), Error::kOk);
  EXPECT_EQ(data.name, "INNER.TXT");
  EXPECT_EQ(dos->findNext(data), Error::kNoMoreFiles);
  EXPECT_EQ(find("D:\\*.*", attr::kDirectory).count("."), 0u);
  // The volume label is never among the entries.
  EXPECT_EQ(find("*.*", attr::kVolume).count("SUBDIR"), 0u);

  if (!xattrsWork()) GTEST_SKIP() << "the temporary file system keeps no user attributes";
  ASSERT_EQ(dos->setAttributes("D:\\WORK.ZLM", attr::kHidden), Error::kOk);
  ASSERT_EQ(dos->setAttributes("D:\\AB.ZLM", attr::kSystem), Error::kOk);
  ASSERT_EQ(dos->setAttributes("D:\\GAMES.ZLM", attr::kSystem | attr::kHidden), Error::kOk);
  EXPECT_EQ(find("*.ZLM", 0), std::set<std::string>{"LOCKED.ZLM"});
  EXPECT_EQ(find("*.ZLM", attr::kHidden), (std::set<std::string>{"LOCKED.ZLM", "WORK.ZLM"}));
  EXPECT_EQ(find("*.ZLM", attr::kSystem), (std::set<std::string>{"LOCKED.ZLM", "AB.ZLM"}));
  EXPECT_EQ(find("*.ZLM", attr::kHidden | attr::kSystem).size(), 4u);
}

TEST_F(DosFind, FoundEntriesCarryAttributesAndSize) {
  dos::FindData data;
  ASSERT_EQ(dos->findFirst("GAMES.ZLM", 0, data), Error::kOk);
  EXPECT_EQ(data.name, "GAMES.ZLM");
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.attributes, attr::kArchive);
  ASSERT_EQ(dos->findFirst("LOCKED.ZLM", 0, data), Error::kOk);
  EXPECT_EQ(data.attributes, attr::kArchive | attr::kReadOnly);
  EXPECT_EQ(dos->findNext(data), Error::kNoMoreFiles);
}

TEST_F(DosFind, FailuresTellAMissingDirectoryFromNoMatch) {
  dos::FindData data;
  EXPECT_EQ(dos->findFirst("*.TXT", 0, data), Error::kNoMoreFiles);
  EXPECT_EQ(dos->findFirst("D:\\NODIR\\*.*", 0, data), Error::kPathNotFound);
  EXPECT_EQ(dos->findFirst("Q:\\*.*", 0, data), Error::kPathNotFound);
  EXPECT_EQ(dos->findFirst("D:\\SUBDIR\\", 0, data), Error::kNoMoreFiles);
}

TEST_F(DosFind, EntriesRemovedDuringASearchAreLeftOut) {
  dos::FindData data;
  ASSERT_EQ(dos->findFirst("*.ZLM", 0, data), Error::kOk);
  std::set<std::string> seen{data.name};
  for (const char* name : {"Games.zlm", "work.ZLM", "locked.zlm", "ab.zlm"}) {
    ::unlink(host(name).c_str());
  }
  while (dos->findNext(data) == Error::kOk) seen.insert(data.name);
  EXPECT_EQ(seen.size(), 1u);
}

// Host names are UTF-8 and the DOS side sees them in code page 437: é is
// 0x82 and É 0x90. A host name that code page 437 cannot show, or that is not
// UTF-8, is seen through a short alias instead of turning into another name.
TEST_F(DosFind, HostNamesAreUtf8AndSeenInCodePage437) {
  write("caf\xC3\xA9.txt", "latte");  // café.txt
  write("M\xC3\xBCll", "");           // Müll
  write("\xE2\x82\xACuro.txt", "");   // €uro.txt: no euro sign in 437
  write("bad\xFF.txt", "");           // not UTF-8
  write("\xE2\x98\xBA.txt", "");      // ☺ is 0x01 on the PC: not a name
  write("\xE2\x95\x94.txt", "");      // ╔ is 0xC9
  std::set<std::string> seen = find("*.TXT", 0);
  ASSERT_EQ(seen.size(), 5u);
  for (const char* name : {"CAF\x90.TXT", "\xC9.TXT", "URO~1.TXT", "BAD~1.TXT"}) {
    EXPECT_EQ(seen.count(name), 1u) << name;
  }
  EXPECT_EQ(find("M*", 0), (std::set<std::string>{"M\x9ALL"}));

  // Found again in either case, and the same host file.
  for (const char* name : {"CAF\x90.TXT", "caf\x82.txt", "Caf\x82.TXT"}) {
    dos::Handle h{};
    EXPECT_EQ(dos->open(name, dos::OpenMode::kRead, h), Error::kOk) << name;
    EXPECT_EQ(dos->close(h), Error::kOk);
  }
  dos::Handle h{};
  EXPECT_NE(dos->open("\x01.TXT", dos::OpenMode::kRead, h), Error::kOk);

  // Created from the DOS side: stored as UTF-8 on the host.
  ASSERT_EQ(dos->create("D:\\CR\x8AME.ZLM", 0, h), Error::kOk);  // CRèME
  EXPECT_EQ(dos->close(h), Error::kOk);
  EXPECT_TRUE(std::filesystem::exists(host("CR\xC3\xA8ME.ZLM")));
  EXPECT_EQ(find("CR*.ZLM", 0), (std::set<std::string>{"CR\x8AME.ZLM"}));  // è has no upper case

  // The working directory and host paths in DOS form.
  mkdir(
      "Stra\xC3\x9F"
      "e");  // Straße
  makeDos(
      host("Stra\xC3\x9F"
           "e"));
  EXPECT_EQ(dos->currentDirectory().substr(dos->currentDirectory().rfind('\\')),
            "\\STRA\xE1"
            "E");
  EXPECT_EQ(dos->dosPath(host("\xE2\x82\xACuro.txt")), "D:\\URO~1.TXT");
}

// Names differing only in letter case are one name to DOS: it is listed once,
// as the file that a lookup of it opens (the exact upper-case name, then the
// lower-case one, then the first in the directory).
TEST_F(DosFind, NamesThatDifferOnlyInCaseAreListedOnceAsTheFileTheyOpen) {
  struct Case {
    std::vector<const char*> names;
    const char* dosName;
    const char* opened;
  };
  const Case cases[] = {
      {{"GAMES.ZLM", "games.zlm", "Games.Zlm"}, "GAMES.ZLM", "GAMES.ZLM"},
      {{"games.zlm", "Games.Zlm"}, "GAMES.ZLM", "games.zlm"},
      {{"CAF\xC3\xA9.ZLM", "CAF\xC3\x89.ZLM"}, "CAF\x90.ZLM", "CAF\xC3\x89.ZLM"},  // CAFé, CAFÉ
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(host("case"));
    std::size_t size = 1;
    for (const char* name : c.names) write(std::string("case/") + name, std::string(size++, 'x'));
    std::size_t openedSize = std::filesystem::file_size(host(std::string("case/") + c.opened));
    dos::FindData data;
    ASSERT_EQ(dos->findFirst("D:\\CASE\\*.ZLM", 0, data), Error::kOk) << c.opened;
    EXPECT_EQ(data.name, c.dosName);
    EXPECT_EQ(data.size, openedSize) << c.opened;
    EXPECT_EQ(dos->findNext(data), Error::kNoMoreFiles) << c.opened;
    EXPECT_EQ(dos->hostPath(std::string("D:\\CASE\\") + c.dosName),
              host(std::string("case/") + c.opened));
  }
}

}  // namespace
