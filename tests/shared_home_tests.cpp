// A home that others can write to or share: links planted under the shell's
// fixed names, files kept behind symbolic links, a second shell on the same
// swap directory and link file, titles that would name other files, and
// records from damaged files saved back.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/config_record.hpp"
#include "config/configuration.hpp"
#include "items/choosers.hpp"
#include "items/item_files.hpp"
#include "items_support.hpp"
#include "links/link_file.hpp"
#include "links/links.hpp"
#include "run/run_loops.hpp"
#include "startup/startup.hpp"
#include "support/link_records.hpp"
#include "support/temp_dir.hpp"
#include "swap/swap_executor.hpp"

namespace {

namespace fs = std::filesystem;

// The shell's home is drive D:, so hostFile("GAMES.ZLM") and "D:\GAMES.ZLM" name the same file.
// The helpers below queue the keys first, run one screen to its end and then drain what is left,
// so that a key nobody asked for cannot reach the next screen. The tests clear screens before an
// action, because shown() would otherwise find a box from an earlier one.
class SharedHomeTest : public ItemsFixture {
 protected:
  void SetUp() override {
    ItemsFixture::SetUp();
    fs::create_directories(hostFile("outside"));
  }

  // stat follows symbolic links, so for a link this gives the bits of its target. A missing file
  // gives 0.
  mode_t modeOf(const std::string& name) const {
    struct stat st {};
    return ::stat(hostFile(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // lstat looks at the name itself, so a link counts as one even when its target is gone.
  bool isLink(const std::string& name) const {
    struct stat st {};
    return ::lstat(hostFile(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  // symlink fails on a name that exists, so the name is freed first; for an old link that removes
  // the link and leaves its target alone.
  void plantLink(const std::string& name, const std::string& target) const {
    fs::remove(hostFile(name));
    ASSERT_EQ(::symlink(hostFile(target).c_str(), hostFile(name).c_str()), 0);
  }
  // A file outside the home, read-only.
  void putOutside(const std::string& name, const std::string& bytes) const {
    // The file of the round before is read-only and could not be opened for writing by an ordinary
    // user, so it is removed and made anew.
    fs::remove(hostFile(name));
    writeHostFile(name, bytes);
    ::chmod(hostFile(name).c_str(), 0444);
  }

  // The save paths, each driven through its own screen.
  void makeItem(const std::string& title) {
    pushNewItemKeys(title);
    SetupItems(*shell, "NOWIN");
    drainKeys();
  }
  // Enter steps past the title, the typed "vi" replaces the program name and is stored as "VI",
  // and F2 saves. The last Enter is for the box of a failed save; after a good save it is drained.
  void editItem(const std::string& path) {
    pushWatched(keys::kEnter);
    pushWatchedText("vi");
    pushWatched(keys::kF2);
    pushWatched(keys::kEnter);
    EditItem(*shell, path);
    drainKeys();
  }
  // The typed 31 goes into the frame colour, so a good save turns ConfigBytes(15) into
  // ConfigBytes(31).
  void saveConfiguration() {
    pushWatchedText("31");
    pushWatched(keys::kF2);
    pushWatched(keys::kEnter);
    ConfigurationEditor(*shell);
    drainKeys();
  }
  // Record numbers count from 1: deleteLink(2) removes links[1]. The exit command has to be set
  // before the deleter is called.
  void deleteLink(int recordNumber) {
    shell->LinkExitCommand = "DEL";
    pushWatchedText("Y");
    pushWatched(keys::kEnter);
    LinkDeleter(*shell, recordNumber);
    drainKeys();
  }
  // The raw bytes of a default record that differs in the frame colour alone. Comparing the whole
  // record also catches a save that changes some other field.
  static std::string ConfigBytes(std::uint8_t frameColour) {
    ConfigRecord r = DefaultConfiguration();
    r.FrameColour = frameColour;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
};

TEST_F(SharedHomeTest, ALinkPlantedUnderAPendingNameFailsTheSaveAndTouchesNothingOutside) {
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT")};
  struct Case {
    const char* fixedName;
    std::function<void()> save;
    const char* box;
    std::string file;  // the file the save was for
    std::string before;
  } cases[] = {
      {"ZLMITEM.$$$", [&] { editItem("D:\\GAMES.ZLM"); }, " ZLMITEM.$$$ is taken", "GAMES.ZLM",
       item},
      {"ZELMMENU.$$$", [&] { saveConfiguration(); }, " ZELMMENU.$$$ is taken", "ZELMMENU.CFG",
       ConfigBytes(15)},
      {"MENUFILE.$$$", [&] { deleteLink(1); }, " MENUFILE.$$$ is taken", "ZELMLINK.DBF",
       Bytes(links)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixedName);
    putItemFile("GAMES.ZLM", item);
    writeHostFile("ZELMMENU.CFG", ConfigBytes(15));
    writeHostFile("ZELMLINK.DBF", Bytes(links));
    putOutside("outside/victim", "precious victim data");
    plantLink(c.fixedName, "outside/victim");
    screens.clear();
    c.save();
    // The disk is fine: the box says what is in the way.
    EXPECT_TRUE(shown(c.box + std::string(" by another shell or user: Not Saved! ")));
    EXPECT_FALSE(shown("Disk"));
    EXPECT_EQ(readHostFile(c.file), c.before);
    EXPECT_EQ(readHostFile("outside/victim"), "precious victim data");
    EXPECT_EQ(modeOf("outside/victim"), 0444u);
    EXPECT_TRUE(isLink(c.fixedName));
    fs::remove(hostFile(c.fixedName));
  }
}

TEST_F(SharedHomeTest, FilesKeptBehindLinksAreChangedThereAndKeepTheirBits) {
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const std::string edited = RecordBytes(MakeItem({"GAMES", "VI", "EXE", "", "", "", ""}));
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT"), NamedLink("C.TXT")};
  // Saves go through the link and change the target, while deleting an item takes away only the
  // link and leaves the target whole. Deleting link 2 of 3 closes the gap, which leaves the first
  // and third records.
  struct Case {
    const char* name;
    std::string before;
    std::function<void()> change;
    std::string after;
    bool linkStays;
  } cases[] = {
      {"GAMES.ZLM", item, [&] { editItem("D:\\GAMES.ZLM"); }, edited, true},
      {"GAMES.ZLM", item,
       [&] {
         pushWatchedText("Y");
         DeleteItem(*shell, "D:\\GAMES.ZLM");
       },
       item, false},
      {"ZELMMENU.CFG", ConfigBytes(15), [&] { saveConfiguration(); }, ConfigBytes(31), true},
      {"ZELMLINK.DBF", Bytes(links), [&] { deleteLink(2); }, Bytes({links[0], links[2]}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putOutside("outside/target", c.before);
    plantLink(c.name, "outside/target");
    screens.clear();
    c.change();
    EXPECT_EQ(isLink(c.name), c.linkStays);
    EXPECT_EQ(readHostFile("outside/target"), c.after);
    // The target was read-only before the change and must be so afterwards, although its content
    // is new.
    EXPECT_EQ(modeOf("outside/target"), 0444u);
    // A pending file could be left beside the link or beside its target, so both directories are
    // searched.
    EXPECT_FALSE(hostExists("ZLMITEM.$$$") || hostExists("ZELMMENU.$$$") ||
                 hostExists("MENUFILE.$$$") || hostExists("outside/MENUFILE.$$$") ||
                 hostExists("outside/ZLMITEM.$$$") || hostExists("outside/ZELMMENU.$$$"));
    fs::remove(hostFile(c.name));
  }
  // A regular file keeps its bits through a save too.
  putItemFile("GAMES.ZLM", item, dos::attr::kArchive);
  ::chmod(hostFile("GAMES.ZLM").c_str(), 0664);
  editItem("D:\\GAMES.ZLM");
  EXPECT_EQ(readHostFile("GAMES.ZLM"), edited);
  EXPECT_EQ(modeOf("GAMES.ZLM"), 0664u);
}

// A link that another user planted under a name the shell keeps is not
// followed for a write, also by root: the save fails with its box, and the
// file the link points at (writable, in a directory only root can write) is
// left as it was.
TEST_F(SharedHomeTest, AnotherUsersLinkIsNeverWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  // Any user other than root would do; what counts is that the link's owner differs from the user
  // who runs the shell.
  constexpr uid_t kUser = 65534;
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT")};
  struct Case {
    const char* name;
    std::string before;
    std::function<void()> change;
    bool box;  // false: the record is written without a screen of its own
  } cases[] = {
      {"GAMES.ZLM", item, [&] { editItem("D:\\GAMES.ZLM"); }, true},
      {"ZELMMENU.CFG", ConfigBytes(15), [&] { saveConfiguration(); }, true},
      {"ZELMLINK.DBF", Bytes(links), [&] { deleteLink(2); }, true},
      {"ZELMLINK.DBF", Bytes(links),
       [&] {
         // This case calls the record function directly, so the refusal shows in its result and no
         // box appears.
         EXPECT_EQ(ReplaceLinkRecord(*shell, "D:\\ZELMLINK.DBF", 1, NamedLink("X.TXT")),
                   LinkWrite::kOpenFailed);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(hostFile("outside/target"));
    // The target is writable, unlike in the tests above, so its mode cannot be what stops the
    // write.
    writeHostFile("outside/target", c.before);
    ::chmod(hostFile("outside/target").c_str(), 0644);
    plantLink(c.name, "outside/target");
    // lchown changes the owner of the link itself; chown would follow it and give away the target
    // instead.
    ASSERT_EQ(::lchown(hostFile(c.name).c_str(), kUser, kUser), 0);
    screens.clear();
    c.change();
    EXPECT_EQ(shown(" Error"), c.box);
    EXPECT_EQ(readHostFile("outside/target"), c.before);
    EXPECT_EQ(modeOf("outside/target"), 0644u);
    EXPECT_TRUE(isLink(c.name));
    fs::remove(hostFile(c.name));
  }
}

// Reading through another user's link goes through: the item runs, opens in
// the editor and in the deletion's question, the configuration applies and
// the links are listed; the target is left exactly as it was.
TEST_F(SharedHomeTest, AnotherUsersLinkIsReadThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  constexpr uid_t kUser = 65534;
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  struct Case {
    const char* name;
    std::string bytes;
    std::function<bool()> read;
  } cases[] = {
      {"GAMES.ZLM", item,
       [&] {
         dos::KeptAttributes kept;
         return ReadItemFile(*shell, "D:\\GAMES.ZLM", kept) == ItemReadResult::kRead &&
                shell->CurrentItem.Title.str() == "GAMES";
       }},
      {"GAMES.ZLM", item,
       [&] {
         pushWatched(keys::kEsc);
         EditItem(*shell, "D:\\GAMES.ZLM");
         return shown(" ZELMMENU MENU EDITOR ");
       }},
      {"GAMES.ZLM", item,
       [&] {
         pushWatchedText("N");
         DeleteItem(*shell, "D:\\GAMES.ZLM");
         return shown(" Menu Item \"GAMES\" is to be DELETED ");
       }},
      {"ZELMMENU.CFG", ConfigBytes(9),
       [&] {
         LoadConfiguration(*shell);
         return shell->configRecord.FrameColour == 9;
       }},
      {"ZELMLINK.DBF", Bytes({NamedLink("A.TXT"), NamedLink("B.TXT")}),
       [&] { return LoadLinkNames(*shell, "D:\\ZELMLINK.DBF").count == 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(hostFile("outside/target"));
    writeHostFile("outside/target", c.bytes);
    ASSERT_EQ(
        shell->dos.setAttributes("D:\\outside\\target", dos::attr::kReadOnly | dos::attr::kSystem),
        dos::Error::kOk);
    plantLink(c.name, "outside/target");
    ASSERT_EQ(::lchown(hostFile(c.name).c_str(), kUser, kUser), 0);
    screens.clear();
    EXPECT_TRUE(c.read());
    drainKeys();
    EXPECT_FALSE(shown(" ERROR"));
    EXPECT_EQ(readHostFile("outside/target"), c.bytes);
    EXPECT_EQ(attributesOf("outside/target"), dos::attr::kReadOnly | dos::attr::kSystem);
    EXPECT_TRUE(isLink(c.name));
    fs::remove(hostFile(c.name));
  }
}

// Root writes to any directory; a home that takes no new file is tried by a
// process of another user.
TEST_F(SharedHomeTest, AHomeThatTakesNoNewFileGetsItsFilesRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kUser = 65534;
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const std::string edited = RecordBytes(MakeItem({"GAMES", "VI", "EXE", "", "", "", ""}));
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT"), NamedLink("C.TXT")};
  putItemFile("GAMES.ZLM", item);
  writeHostFile("ZELMMENU.CFG", ConfigBytes(15));
  writeHostFile("ZELMLINK.DBF", Bytes(links));
  for (const char* name : {"GAMES.ZLM", "ZELMMENU.CFG", "ZELMLINK.DBF"}) {
    ASSERT_EQ(::chown(hostFile(name).c_str(), kUser, kUser), 0);
  }
  // The other user owns the directory and the files but has no write bit on the directory:
  // existing files can be rewritten, while a pending file cannot be created or renamed into place.
  ASSERT_EQ(::chown(root.c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
  // Giving up root cannot be undone, so a child does it and the parent keeps its rights for the
  // checks and the cleanup.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first, because after setuid the process would no longer be allowed to change
    // it. The child ends with _exit, which keeps it from running the rest of the test or the
    // parent's cleanup. Status 10 means that the switch of user failed, 11 that an error box was
    // shown.
    if (::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(10);
    editItem("D:\\GAMES.ZLM");
    saveConfiguration();
    deleteLink(2);
    ::_exit(shown(" Error") ? 11 : 0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod(root.c_str(), 0700);
  // A child that was ended by a signal has no exit status, so this is checked before the status is
  // read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readHostFile("GAMES.ZLM"), edited);
  EXPECT_EQ(readHostFile("ZELMMENU.CFG"), ConfigBytes(31));
  // The link deletion only blanks its record there: a free slot.
  EXPECT_EQ(readHostFile("ZELMLINK.DBF"), Bytes({links[0], Blanked(links[1]), links[2]}));
  // Rewriting the content in place must not lose the hidden attribute of the item file.
  EXPECT_EQ(attributesOf("GAMES.ZLM"), dos::attr::kHidden);
}

// A link file with a further name stays one file: the deletion blanks its
// record for both names.
TEST_F(SharedHomeTest, ALinkDeletionKeepsAHardLinkedLinkFileOneFile) {
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT")};
  writeHostFile("outside/own.dbf", Bytes(links));
  // Replacing the file by renaming a new one over it would split the pair: ZELMLINK.DBF would get
  // a new inode and own.dbf would keep the old records. The equal inode numbers below rule that
  // out.
  ASSERT_EQ(::link(hostFile("outside/own.dbf").c_str(), hostFile("ZELMLINK.DBF").c_str()), 0);
  screens.clear();
  deleteLink(1);
  EXPECT_FALSE(shown(" Error"));
  struct stat own {};
  struct stat named {};
  ASSERT_EQ(::stat(hostFile("outside/own.dbf").c_str(), &own), 0);
  ASSERT_EQ(::stat(hostFile("ZELMLINK.DBF").c_str(), &named), 0);
  EXPECT_EQ(own.st_ino, named.st_ino);
  // Blanking keeps the record's place, so the file still holds two records and the second one does
  // not move.
  EXPECT_EQ(readHostFile("ZELMLINK.DBF"), Bytes({Blanked(links[0]), links[1]}));
  EXPECT_FALSE(hostExists("MENUFILE.$$$") || hostExists("outside/MENUFILE.$$$"));
}

TEST_F(SharedHomeTest, TitlesThatNoDosNameCanHoldAreRefusedWithTheWritingBox) {
  for (std::string title : {"A.B", "A*", "A?", "A\"", "A<", "A>", "A|", "A+", "A=", "A;", "A,",
                            "A[", "A]", "A\\B", "A/B", "A:"}) {
    SCOPED_TRACE(title);
    screens.clear();
    // Counting the directory entries before and after catches a file under any name, including one
    // cut short at the forbidden character.
    auto before = std::distance(fs::directory_iterator(root), fs::directory_iterator{});
    makeItem(title);
    EXPECT_TRUE(shown(" Error Encountered Writing to Disk! "));
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator{}), before);
  }
  // A damaged file's title with NUL bytes is shown and never written through.
  MenuItem damaged = MakeItem({"AB", "WP", "EXE", "", "", "", ""});
  // The explicit length keeps the two NUL bytes in the title; a plain literal would end at the
  // first one.
  damaged.Title.assign(std::string("AB\0\0", 4));
  putItemFile("AB.ZLM", RecordBytes(damaged));
  screens.clear();
  editItem("D:\\AB.ZLM");
  EXPECT_TRUE(shown(" Error Encountered Writing to Disk! "));
  // A path passed on as a C string would end at the first NUL, and the save would then create a
  // file called AB.
  EXPECT_FALSE(hostExists("AB"));
  EXPECT_EQ(readHostFile("AB.ZLM"), RecordBytes(damaged));
  // A dotted file name is deleted under the name it is listed with.
  putItemFile("A.B.ZLM", RecordBytes(MakeItem({"A", "WP", "EXE", "", "", "", ""})));
  screens.clear();
  pushWatchedText("N");
  // Only the last extension is dropped, so the question names "A.B". The title in the record is
  // "A", which shows that the name comes from the file.
  DeleteItem(*shell, "D:\\A.B.ZLM");
  EXPECT_TRUE(shown(" Menu Item \"A.B\" is to be DELETED "));
}

TEST_F(SharedHomeTest, ARecordFromADamagedFileIsSavedWithLengthsItsFieldsCanHold) {
  std::string bytes = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  // Each field is a length byte followed by its capacity, so the offsets follow from one another:
  // 57 + 1 + 40 = 98, 98 + 1 + 40 = 139 and 139 + 1 + 1 = 141, the record size. A length of 255
  // would reach far past its field; the save cuts it to the capacity.
  bytes[98] = static_cast<char>(0xFF);   // Parameters, capacity 40
  bytes[57] = static_cast<char>(0xFF);   // ProgramPath, capacity 40
  bytes[139] = static_cast<char>(0xFF);  // PauseOnReturn, capacity 1
  putItemFile("GAMES.ZLM", bytes);
  editItem("D:\\GAMES.ZLM");
  std::string saved = readHostFile("GAMES.ZLM");
  ASSERT_EQ(saved.size(), 141u);
  EXPECT_EQ(static_cast<unsigned char>(saved[98]), 40u);
  EXPECT_EQ(static_cast<unsigned char>(saved[57]), 40u);
  EXPECT_EQ(static_cast<unsigned char>(saved[139]), 1u);
  // The program name starts at offset 9 with its length 2, then "VI", then zeros up to the end of
  // the field, so nothing of an older text remains behind it.
  EXPECT_EQ(saved.substr(9, 9), std::string("\x02VI\0\0\0\0\0\0", 9));
}

TEST_F(SharedHomeTest, LeftoversOfAKilledShellGoAtTheNextStartOthersStay) {
  writeHostFile("ZELM", "");
  for (const char* name : {"ZLMITEM.$$$", "ZELMMENU.$$$", "MENUFILE.$$$"}) {
    writeHostFile(name, "left by a killed shell");
  }
  putOutside("outside/kept", "x");
  writeHostFile("THEIRS", "y");
  ASSERT_EQ(::chown(hostFile("THEIRS").c_str(), 4242, 4242), 0);
  // Another user's file under a pending name is not this shell's to remove.
  fs::rename(hostFile("THEIRS"), hostFile("ZLMITEM.$$$"));
  // The owner decides, not the name: ZLMITEM.$$$ now belongs to user 4242 and stays, while the two
  // pending files of this user go.
  ASSERT_TRUE(StartUp(*shell, {"/P=D:\\"}));
  EXPECT_TRUE(hostExists("ZLMITEM.$$$"));
  EXPECT_FALSE(hostExists("ZELMMENU.$$$"));
  EXPECT_FALSE(hostExists("MENUFILE.$$$"));
}

// A home on a small file system of its own, filled up or made read-only.
class SmallDiskTest : public SharedHomeTest {
 protected:
  // The mount covers what the base fixture put into root, so these tests write their files
  // afterwards. A skip here still leads to TearDown, which is why a flag says whether there is
  // something to unmount.
  void SetUp() override {
    SharedHomeTest::SetUp();
    if (::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    mounted = true;
  }
  void TearDown() override {
    // The file system goes before the base fixture tidies up. MNT_DETACH takes it off the tree
    // even while something on it is still open.
    if (mounted) ::umount2(root.c_str(), MNT_DETACH);
    SharedHomeTest::TearDown();
  }
  // Writes until the disk takes nothing more. A short write still counts as progress, so the loop
  // goes on to the first call that returns zero or an error.
  void fill() {
    int fd = ::open(hostFile("FILLER").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  // Set only after mount has succeeded, so that TearDown does not try to unmount a plain
  // directory.
  bool mounted = false;
};

TEST_F(SmallDiskTest, AFullOrReadOnlyDiskKeepsEveryFileWhole) {
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const std::string links = Bytes({NamedLink("A.TXT"), NamedLink("B.TXT")});
  putItemFile("GAMES.ZLM", item);
  writeHostFile("ZELMMENU.CFG", ConfigBytes(15));
  writeHostFile("ZELMLINK.DBF", links);
  // The files have to be there already, since after this no space is left for them.
  fill();
  // The link file is compared by size only, because this check also follows the failed deletion on
  // the full disk, which reports an error in writing to ZELMLINK.DBF itself. The pending names
  // must be gone in both halves of the test.
  auto unchanged = [&] {
    EXPECT_EQ(readHostFile("GAMES.ZLM"), item);
    EXPECT_EQ(readHostFile("ZELMMENU.CFG"), ConfigBytes(15));
    EXPECT_EQ(readHostFile("ZELMLINK.DBF").size(), links.size());
    for (const char* pending : {"ZLMITEM.$$$", "ZELMMENU.$$$", "MENUFILE.$$$"}) {
      EXPECT_FALSE(hostExists(pending)) << pending;
    }
  };
  screens.clear();
  editItem("D:\\GAMES.ZLM");
  EXPECT_TRUE(shown(" Error Encountered Writing to Disk! "));
  saveConfiguration();
  EXPECT_TRUE(shown(" Error Encountered Writing to Disk! "));
  deleteLink(1);
  EXPECT_TRUE(shown(" Error writing to D:\\ZELMLINK.DBF"));
  unchanged();

  // Space is freed and the link file restored while the disk can still be written; after the
  // remount neither would work.
  fs::remove(hostFile("FILLER"));
  writeHostFile("ZELMLINK.DBF", links);
  // A read-only mount binds root as well, which permission bits would not do.
  ASSERT_EQ(::mount("tmpfs", root.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  screens.clear();
  editItem("D:\\GAMES.ZLM");
  saveConfiguration();
  deleteLink(1);
  EXPECT_FALSE(screens.empty());
  unchanged();
  // On the read-only disk the link file can be held to its exact bytes.
  EXPECT_EQ(readHostFile("ZELMLINK.DBF"), links);
}

// A menu on a read-only medium (a CD, a read-only share) is read: its items
// run and its configuration applies; each save gives its box.
TEST_F(SmallDiskTest, AMenuOnAReadOnlyMediumIsReadAndItsSavesGiveTheirBoxes) {
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const std::string links = Bytes({NamedLink("A.TXT"), NamedLink("B.TXT")});
  putItemFile("GAMES.ZLM", item);
  writeHostFile("ZELMMENU.CFG", ConfigBytes(9));
  writeHostFile("ZELMLINK.DBF", links);
  ASSERT_EQ(::mount("tmpfs", root.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);

  LoadConfiguration(*shell);
  EXPECT_EQ(shell->configRecord.FrameColour, 9);
  MenuItem read{};
  EXPECT_EQ(ReadItemRecord(*shell, "D:\\GAMES.ZLM", read), ItemReadResult::kRead);
  EXPECT_EQ(read.Title.str(), "GAMES");
  EXPECT_EQ(LoadLinkNames(*shell, "D:\\ZELMLINK.DBF").count, 2);
  LinkItem record{};
  EXPECT_TRUE(ReadLinkRecord(*shell, "D:\\ZELMLINK.DBF", 2, record));
  // The file can be opened for reading, so the refusal shows up as a failed write and not as a
  // failed open, even though the record is unchanged.
  EXPECT_EQ(ReplaceLinkRecord(*shell, "D:\\ZELMLINK.DBF", 2, record), LinkWrite::kWriteFailed);

  // The next two saves show the same text, so the screens are cleared before each; otherwise the
  // box of the first would pass for that of the second.
  screens.clear();
  editItem("D:\\GAMES.ZLM");
  EXPECT_TRUE(shown(" Error Encountered Writing to Disk! "));
  screens.clear();
  saveConfiguration();
  EXPECT_TRUE(shown(" Error Encountered Writing to Disk! "));
  screens.clear();
  deleteLink(1);
  EXPECT_TRUE(shown(" Error Encountered Writing to Disk!"));
  EXPECT_EQ(readHostFile("GAMES.ZLM"), item);
  EXPECT_EQ(readHostFile("ZELMMENU.CFG"), ConfigBytes(9));
  EXPECT_EQ(readHostFile("ZELMLINK.DBF"), links);
}

// --- Two shells ----------------------------------------------------------------------

TEST_F(SharedHomeTest, AnEditGoesToItsRecordWhereAnotherShellHasMovedIt) {
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT"), NamedLink("C.TXT")};
  writeHostFile("ZELMLINK.DBF", Bytes(links));
  // While the editor is open, another shell deletes A and compacts the file.
  console.pushAction([&] { writeHostFile("ZELMLINK.DBF", Bytes({links[1], links[2]})); });
  console.pushKey(keys::kF2);
  // The editor is opened on record 2, B. By the time F2 saves, B has become record 1, and the save
  // has to find it there.
  LinkEditor(*shell, "EDIT", 2);
  drainKeys();
  std::string bytes = readHostFile("ZELMLINK.DBF");
  ASSERT_EQ(bytes.size(), 2u * 233);
  LinkItem first{};
  std::memcpy(&first, bytes.data(), 233);
  EXPECT_EQ(first.DocumentName.str(), "B.TXT");
  // A write to the old number 2 would have landed on C, so C must still be there byte for byte.
  EXPECT_EQ(bytes.substr(233), Bytes(links[2]));
}

// A record that another shell changed or deleted meanwhile is said to be so,
// and a link file that is there but cannot be opened is not called missing.
TEST_F(SharedHomeTest, BoxesNameAChangedRecordAndALinkFileThatCannotBeOpened) {
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT")};
  // B is replaced and not moved, so the record that was opened is nowhere in the file any more.
  const std::string changed = Bytes({links[0], NamedLink("X.TXT")});
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"edit",
       [&] {
         // The action runs when the editor asks for its first key, which is after it has read the
         // record and before the save looks at the file again.
         console.pushAction([&] { writeHostFile("ZELMLINK.DBF", changed); });
         pushWatched(keys::kF2);
         pushWatched(keys::kEnter);
         LinkEditor(*shell, "EDIT", 2);
       }},
      {"deletion",
       [&] {
         shell->LinkExitCommand = "DEL";
         // The change comes while the question is on the screen, so the Y confirms the deletion of
         // a record that is no longer the one shown.
         console.pushAction([&] { writeHostFile("ZELMLINK.DBF", changed); });
         pushWatchedText("Y");
         pushWatched(keys::kEnter);
         LinkDeleter(*shell, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeHostFile("ZELMLINK.DBF", Bytes(links));
    screens.clear();
    c.act();
    drainKeys();
    EXPECT_TRUE(shown(kLinkChangedMessage));
    EXPECT_FALSE(shown(" Error"));
    // The other shell's version wins: neither the edit nor the deletion may touch the file.
    EXPECT_EQ(readHostFile("ZELMLINK.DBF"), changed);
  }

  writeHostFile("ZELMLINK.DBF", Bytes(links));
  // Makes each open fail with access denied and lets other operations through. The file itself
  // exists, which is the difference the box has to tell.
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kOpen ? dos::Error::kAccessDenied : dos::Error::kOk;
  };
  screens.clear();
  pushWatched(keys::kEnter);
  shell->RunLoopStop = false;
  LinkRunLoop(*shell);
  drainKeys();
  shell->dos.fault = nullptr;
  EXPECT_TRUE(shown(" Error Encountered Opening ZELMLINK.DBF "));
  EXPECT_FALSE(shown("No LINKED File"));
}

// Two shells save two files of one directory at the same moment, and both
// saves go through the one pending name there. The other shell (a thread with
// a Dos of its own) starts its save just as this one is about to rename its
// pending file, and renames its own only after this shell's save has
// returned: the moment where a pending file let go before its rename was
// taken for a leftover, and each shell's rename moved the other's record.
TEST_F(SharedHomeTest, TwoShellsSavingTwoFilesOfOneDirectoryKeepTheirOwnRecords) {
  const std::string game = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const std::string theirItem = RecordBytes(MakeItem({"OTHER", "ED", "COM", "", "", "", ""}));
  const std::vector<LinkItem> links = {NamedLink("A.TXT"), NamedLink("B.TXT"), NamedLink("C.TXT")};
  struct Case {
    const char* what;
    const char* pending;
    const char* theirFile;
    std::string theirBytes;
    bool theirsExists;
    std::function<void()> save;
    const char* myFile;
    std::string myBytes;  // empty: only the title is looked at
    const char* myTitle;
  } cases[] = {
      {"item edits", "ZLMITEM.$$$", "OTHER.ZLM", theirItem, true,
       [&] { editItem("D:\\GAMES.ZLM"); }, "GAMES.ZLM",
       RecordBytes(MakeItem({"GAMES", "VI", "EXE", "", "", "", ""})), ""},
      {"new items", "ZLMITEM.$$$", "OTHER.ZLM", theirItem, false, [&] { makeItem("FRESH"); },
       "FRESH.ZLM", "", "FRESH"},
      {"link files", "MENUFILE.$$$", "OTHER.DBF", Bytes({NamedLink("X.TXT")}), true,
       [&] { deleteLink(2); }, "ZELMLINK.DBF", Bytes({links[0], links[2]}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putItemFile("GAMES.ZLM", game);
    writeHostFile("ZELMLINK.DBF", Bytes(links));
    fs::remove(hostFile("FRESH.ZLM"));
    fs::remove(hostFile(c.theirFile));
    if (c.theirsExists) writeHostFile(c.theirFile, "their old bytes");

    std::mutex m;
    std::condition_variable changed;
    bool theyBegan = false;
    bool myRenameDone = false;
    dos::Error theirResult = dos::Error::kInvalidFunction;
    std::thread other;
    dos::Dos theirs({{'C', "/"}, {'D', root}}, root + "/ZELM", root,
                    {testsupport::OwnSearchPath()});
    theirs.fault = [&](dos::FaultOp op) {
      if (op == dos::FaultOp::kRename) {
        // Their rename waits until this shell's save is over.
        std::unique_lock<std::mutex> lock(m);
        changed.wait_for(lock, std::chrono::seconds(2), [&] { return myRenameDone; });
      }
      return dos::Error::kOk;
    };
    auto theirSave = [&] {
      dos::Handle handle = -1;
      dos::Error began = theirs.beginReplace(std::string("D:\\") + c.theirFile, c.pending, handle);
      {
        std::lock_guard<std::mutex> lock(m);
        theyBegan = true;
      }
      changed.notify_all();
      if (!dos::Ok(began)) {
        theirResult = began;
        return;
      }
      std::uint32_t done = 0;
      if (!dos::Ok(theirs.write(handle, c.theirBytes.data(),
                                static_cast<std::uint32_t>(c.theirBytes.size()), done))) {
        theirs.abandonReplace(handle);
        return;
      }
      theirResult = theirs.commitReplace(handle);
    };
    shell->dos.fault = [&](dos::FaultOp op) {
      if (op == dos::FaultOp::kRename && !other.joinable()) {
        other = std::thread(theirSave);
        // Their save gets a moment to begin while this one's rename is due.
        std::unique_lock<std::mutex> lock(m);
        changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return theyBegan; });
      }
      return dos::Error::kOk;
    };
    screens.clear();
    c.save();
    shell->dos.fault = nullptr;
    {
      std::lock_guard<std::mutex> lock(m);
      myRenameDone = true;
    }
    changed.notify_all();
    ASSERT_TRUE(other.joinable());
    other.join();

    EXPECT_FALSE(shown(" Error"));
    EXPECT_FALSE(shown(" Cannot put"));
    EXPECT_EQ(theirResult, dos::Error::kOk);
    EXPECT_EQ(readHostFile(c.theirFile), c.theirBytes);
    std::string mine = readHostFile(c.myFile);
    if (!c.myBytes.empty()) {
      EXPECT_EQ(mine, c.myBytes);
    } else {
      ASSERT_EQ(mine.size(), sizeof(MenuItem));
      EXPECT_EQ(mine.substr(1, std::string(c.myTitle).size()), c.myTitle);
    }
    EXPECT_FALSE(hostExists(c.pending));
  }
}

// The two scripts note only which way a program was run: "direct" for a swapped run and "comspec"
// for one through the command processor. Swapping goes to a file on the disk, so two shells in one
// directory want the same swap file name.
class TwoShellsTest : public SharedHomeTest {
 protected:
  void SetUp() override {
    SharedHomeTest::SetUp();
    calls = hostFile("calls.txt");
    for (auto [name, body] :
         std::map<std::string, std::string>{{"RECORD", "echo comspec >>'" + calls + "'"},
                                            {"PROG", "echo direct >>'" + calls + "'"}}) {
      writeHostFile(name, "#!/bin/sh\n" + body + "\n");
      fs::permissions(hostFile(name), fs::perms::owner_all);
    }
    startSwappingToDisk(hostFile("RECORD"));
  }
  // The first Enter picks the item and the second closes the swap box if there is one; after a
  // swapped run it is drained. An empty result means that neither script ran.
  std::string runFirstItem() {
    fs::remove(calls);
    screens.clear();
    pushWatched(keys::kEnter);
    pushWatched(keys::kEnter);
    shell->RunLoopStop = false;
    ItemRunLoop(*shell);
    drainKeys();
    return hostExists("calls.txt") ? readHostFile("calls.txt") : "";
  }
  std::string calls;
};

TEST_F(TwoShellsTest, ASwapFileHeldByAnotherShellOrPlantedAsALinkGivesTheUnswappedRun) {
  putItemFile("A.ZLM", RecordBytes(MakeItem({"A", "PROG", "EXE", "D:\\", "", "", ""})));
  // Shows that swapping works in this setup, so the "comspec" results below come from the occupied
  // name.
  EXPECT_EQ(runFirstItem(), "direct\n");  // swapped, with the disk free

  // The other shell is running a program swapped to this directory.
  dos::Dos other({{'C', "/"}, {'D', root}}, root + "/ZELM", root, {testsupport::OwnSearchPath()});
  dos::Handle theirs = -1;
  ASSERT_EQ(other.create("D:\\$$$MENU.ZL$", dos::attr::kHidden | dos::attr::kSystem, theirs),
            dos::Error::kOk);
  std::uint32_t done = 0;
  ASSERT_EQ(other.write(theirs, "their image", 11, done), dos::Error::kOk);
  EXPECT_EQ(runFirstItem(), "comspec\n");
  EXPECT_TRUE(shown("I can't SWAP now so I will RUN without swapping"));
  EXPECT_EQ(readHostFile("$$$MENU.ZL$"), "their image");
  // The handle is closed before the file is erased, and the name is then free for the second half,
  // where a link takes it.
  EXPECT_EQ(other.close(theirs), dos::Error::kOk);
  EXPECT_EQ(other.erase("D:\\$$$MENU.ZL$"), dos::Error::kOk);

  putOutside("outside/victim", "precious victim data");
  plantLink("$$$MENU.ZL$", "outside/victim");
  EXPECT_EQ(runFirstItem(), "comspec\n");
  EXPECT_TRUE(shown("I can't SWAP now so I will RUN without swapping"));
  EXPECT_EQ(readHostFile("outside/victim"), "precious victim data");
  EXPECT_EQ(modeOf("outside/victim"), 0444u);
}

// Two shells sharing one link file each make 200 links and delete every other
// one of their own as they go, interleaved by the scheduler. A shell that
// finds something wrong writes which record to its why-<shell> file.
TEST_F(TwoShellsTest, MakingAndDeletingLinksTogetherLosesAndTearsNothing) {
  constexpr int kLinks = 200;
  writeHostFile("ZELMLINK.DBF", "");
  auto name = [](char shellName, int n) {
    return std::string(1, shellName) + std::to_string(1000 + n).substr(1) + ".TXT";
  };
  auto why = [](char shellName) { return std::string("why-") + shellName; };
  auto work = [&](char shellName) {
    auto fail = [&](int code, const std::string& text) {
      writeHostFile(why(shellName), text);
      return code;
    };
    const std::string path = "D:\\ZELMLINK.DBF";
    for (int n = 0; n < kLinks; ++n) {
      if (AddLinkRecord(*shell, path, NamedLink(name(shellName, n))) != LinkWrite::kDone) {
        return fail(1, "adding " + name(shellName, n) + " failed");
      }
      if (n % 2 == 0) continue;
      // Deletes its link n - 1: finds its number, then confirms only its own
      // (another shell may move it between the look and the question).
      std::string wanted = name(shellName, n - 1);
      for (int attempt = 0;; ++attempt) {
        if (attempt == 50) return fail(2, wanted + " was never offered for deletion");
        std::string bytes = readHostFile("ZELMLINK.DBF");
        int number = 0;
        for (std::size_t at = 0; at + 233 <= bytes.size(); at += 233) {
          LinkItem record{};
          std::memcpy(&record, bytes.data() + at, 233);
          if (record.DocumentName.str() == wanted) number = static_cast<int>(at / 233) + 1;
        }
        if (number == 0) return fail(3, wanted + " was lost: it is not in the link file");
        bool mine = false;
        console.pushAction([&] {
          mine = Has(screenText(), "\"" + wanted + "\" is to be DELETED");
          console.pushKey(keys::Char(mine ? 'Y' : 'N'));
        });
        shell->LinkExitCommand = "DEL";
        shell->RunLoopStop = false;
        try {
          LinkDeleter(*shell, number);
        } catch (const ScriptExhausted&) {
          return fail(4, "deleting " + wanted + " (record " + std::to_string(number) +
                             ") asked for a key the script did not have");
        }
        drainKeys();
        if (mine) break;
      }
    }
    return 0;
  };
  std::vector<pid_t> children;
  for (char shellName : {'A', 'B'}) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(work(shellName));
    children.push_back(pid);
  }
  // The file is checked for the links of each shell that did all its work;
  // one that stopped has named what it found wrong.
  std::set<char> finished;
  for (std::size_t i = 0; i < children.size(); ++i) {
    char shellName = static_cast<char>('A' + i);
    int status = -1;
    ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "shell " << shellName << ": "
        << (hostExists(why(shellName)) ? readHostFile(why(shellName)) : "no note");
    if (WEXITSTATUS(status) == 0) finished.insert(shellName);
  }
  std::string bytes = readHostFile("ZELMLINK.DBF");
  ASSERT_EQ(bytes.size() % 233, 0u);
  std::multiset<std::string> found;
  for (std::size_t at = 0; at < bytes.size(); at += 233) {
    LinkItem record{};
    std::memcpy(&record, bytes.data() + at, 233);
    found.insert(record.DocumentName.str());
    // Every record is whole: exactly as one shell made it.
    EXPECT_EQ(bytes.substr(at, 233), Bytes(NamedLink(record.DocumentName.str())))
        << "record " << at / 233 + 1 << " (" << record.DocumentName.str() << ") is torn";
  }
  for (char shellName : {'A', 'B'}) {
    for (int n = 0; n < kLinks; ++n) {
      std::string link = name(shellName, n);
      if (finished.count(shellName) == 0) {
        found.erase(link);
        continue;
      }
      std::size_t times = found.count(link);
      found.erase(link);
      if (n % 2 == 1) {
        EXPECT_EQ(times, 1u) << link << (times == 0 ? " was lost" : " is there more than once");
      } else {
        EXPECT_EQ(times, 0u) << link << " was deleted but is still there";
      }
    }
  }
  for (const std::string& other : found) ADD_FAILURE() << "record " << other << " is no link made";
  EXPECT_FALSE(hostExists("MENUFILE.$$$"));
}

}  // namespace
