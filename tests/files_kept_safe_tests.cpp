// The files the shell writes, on the real file system: fixed names are made
// new and never through a symbolic link, a created file is held for one
// shell, a file the user keeps is replaced through its link with its
// permission bits, in place where its directory takes no new file, and its
// attributes come back exactly.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/lock_waiters.hpp"
#include "support/temp_drive.hpp"

namespace {

using dos::Error;

using testsupport::LockWaiterOn;
using testsupport::WaitForLockWaiter;

class KeptFilesTest : public TempDrive {
 protected:
  mode_t modeOf(const std::string& name) const {
    struct stat st {};
    if (::stat(host(name).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
  bool isLink(const std::string& name) const {
    struct stat st {};
    return ::lstat(host(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  void link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(::symlink(target.c_str(), host(name).c_str()), 0);
  }
  // A second shell on the same drives.
  std::unique_ptr<dos::Dos> otherShell() const {
    return std::make_unique<dos::Dos>(std::map<char, std::string>{{'C', "/"}, {'D', root}},
                                      root + "/zelm", root,
                                      std::vector<std::string>{testsupport::OwnSearchPath()});
  }
  // Replaces the file `path` names with `bytes` the way a save does.
  Error save(dos::Dos& d, const std::string& path, const std::string& bytes) {
    dos::Handle h = -1;
    if (Error e = d.beginReplace(path, "PENDING.$$$", h); !dos::Ok(e)) return e;
    std::uint32_t done = 0;
    if (!dos::Ok(d.write(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), done))) {
      d.abandonReplace(h);
      return Error::kWriteFault;
    }
    return d.commitReplace(h);
  }
};

TEST_F(KeptFilesTest, AFixedNameIsMadeNewAndNeverThroughALinkOrAnotherUsersFile) {
  mkdir("outside");
  write("outside/precious", "precious data", 0444);
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool created;
  } cases[] = {
      {"leftover of this user, read-only too", [&] { write("SWAP.$$$", "old image", 0400); }, true},
      {"symbolic link to a read-only file", [&] { link(host("outside/precious"), "SWAP.$$$"); },
       false},
      {"dangling symbolic link", [&] { link(host("outside/none"), "SWAP.$$$"); }, false},
      {"directory", [&] { mkdir("SWAP.$$$"); }, false},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(host("SWAP.$$$").c_str(), 0600), 0); }, false},
      {"another user's file",
       [&] {
         write("SWAP.$$$", "theirs", 0644);
         ASSERT_EQ(::chown(host("SWAP.$$$").c_str(), 4242, 4242), 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(host("SWAP.$$$"));
    c.plant();
    std::string before = isLink("SWAP.$$$") || !std::filesystem::is_regular_file(host("SWAP.$$$"))
                             ? ""
                             : read("SWAP.$$$");
    // The swap file's way: normal attributes for a leftover, then created.
    EXPECT_EQ(dos->clearLeftover("D:\\SWAP.$$$") == Error::kOk, c.created);
    dos::Handle h = -1;
    Error made = dos->create("D:\\SWAP.$$$", dos::attr::kHidden | dos::attr::kSystem, h);
    // The pending file of a save is made the same way.
    write("KEPT.TXT", "kept");
    if (!c.created) {
      EXPECT_EQ(made, Error::kAccessDenied);
      EXPECT_NE(dos->beginReplace("D:\\KEPT.TXT", "SWAP.$$$", h), Error::kOk);
      EXPECT_EQ(read("KEPT.TXT"), "kept");
      if (!before.empty()) {
        EXPECT_EQ(read("SWAP.$$$"), before);
      }
    } else {
      ASSERT_EQ(made, Error::kOk);
      std::uint32_t done = 0;
      EXPECT_EQ(dos->write(h, "new", 3, done), Error::kOk);
      EXPECT_EQ(dos->close(h), Error::kOk);
      EXPECT_EQ(read("SWAP.$$$"), "new");
      EXPECT_EQ(modeOf("SWAP.$$$"), 0600u);
    }
    EXPECT_EQ(read("outside/precious"), "precious data");
    EXPECT_EQ(modeOf("outside/precious"), 0444u);
    EXPECT_FALSE(exists("outside/none"));
  }
}

TEST_F(KeptFilesTest, ACreatedFileIsHeldForOneShellUntilItIsClosed) {
  std::unique_ptr<dos::Dos> other = otherShell();
  dos::Handle mine = -1;
  ASSERT_EQ(dos->create("D:\\$$$MENU.ZL$", 0, mine), Error::kOk);
  std::uint32_t done = 0;
  ASSERT_EQ(dos->write(mine, "first image", 11, done), Error::kOk);

  dos::Handle theirs = -1;
  EXPECT_EQ(other->clearLeftover("D:\\$$$MENU.ZL$"), Error::kAccessDenied);
  EXPECT_EQ(other->create("D:\\$$$MENU.ZL$", 0, theirs), Error::kAccessDenied);
  EXPECT_EQ(other->erase("D:\\$$$MENU.ZL$"), Error::kAccessDenied);
  EXPECT_EQ(other->open("D:\\$$$MENU.ZL$", dos::OpenMode::kRead, theirs), Error::kAccessDenied);
  EXPECT_EQ(read("$$$MENU.ZL$"), "first image");

  EXPECT_EQ(dos->close(mine), Error::kOk);
  ASSERT_EQ(other->create("D:\\$$$MENU.ZL$", 0, theirs), Error::kOk);
  EXPECT_EQ(dos->clearLeftover("D:\\$$$MENU.ZL$"), Error::kAccessDenied);
  EXPECT_EQ(other->close(theirs), Error::kOk);
  EXPECT_EQ(dos->clearLeftover("D:\\$$$MENU.ZL$"), Error::kOk);
  EXPECT_FALSE(exists("$$$MENU.ZL$"));
}

TEST_F(KeptFilesTest, AReplacedFileKeepsItsLinkItsPermissionBitsAndNoPendingFile) {
  mkdir("home");
  mkdir("elsewhere");
  struct Case {
    const char* what;
    bool linked;
    mode_t mode;  // 0: no file yet
  } cases[] = {{"regular file 0664", false, 0664},
               {"regular file 0640", false, 0640},
               {"link to a 0664 file elsewhere", true, 0664},
               {"new file", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(host("home/CFG"));
    std::filesystem::remove(host("elsewhere/target"));
    std::string file = c.linked ? "elsewhere/target" : "home/CFG";
    if (c.mode != 0) write(file, "old bytes", c.mode);
    if (c.linked) link("../elsewhere/target", "home/CFG");
    ASSERT_EQ(save(*dos, "D:\\HOME\\CFG", "new"), Error::kOk);
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(isLink("home/CFG"), c.linked);
    EXPECT_EQ(modeOf(file), c.mode == 0 ? 0600u : c.mode);
    EXPECT_FALSE(exists("home/PENDING.$$$"));
    EXPECT_FALSE(exists("elsewhere/PENDING.$$$"));
  }
  // A read-only file is not replaced (DOS refuses it), also for root.
  write("home/RO", "old", 0444);
  EXPECT_EQ(save(*dos, "D:\\HOME\\RO", "new"), Error::kAccessDenied);
  EXPECT_EQ(read("home/RO"), "old");
}

// Root may write to any directory, so the refusing directory is tried by a
// process of another user.
TEST_F(KeptFilesTest, WhereTheDirectoryTakesNoNewFileTheFileIsRewrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kUser = 65534;
  mkdir("ro");
  write("ro/CFG", "old bytes that are longer", 0644);
  write("ro/LOCKED", "old", 0444);
  ASSERT_EQ(::chown(host("ro/CFG").c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chown(host("ro/LOCKED").c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(::chown(host("ro").c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chmod(host("ro").c_str(), 0555), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::setgid(kUser) != 0 || ::setuid(kUser) != 0) ::_exit(10);
    std::unique_ptr<dos::Dos> user = otherShell();
    int status = 0;
    if (save(*user, "D:\\RO\\CFG", "new") != Error::kOk) status |= 1;
    if (save(*user, "D:\\RO\\LOCKED", "new") == Error::kOk) status |= 2;
    ::_exit(status);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod(host("ro").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read("ro/CFG"), "new");
  EXPECT_EQ(modeOf("ro/CFG"), 0644u);
  EXPECT_EQ(read("ro/LOCKED"), "old");
  EXPECT_FALSE(exists("ro/PENDING.$$$"));
}

TEST_F(KeptFilesTest, AttributesOfALinkedFileComeBackOnItsTargetExactly) {
  mkdir("elsewhere");
  for (mode_t mode : {mode_t{0444}, mode_t{0464}, mode_t{0640}}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove(host("ITEM.ZLM"));
    write("elsewhere/item", "record", mode);
    link(host("elsewhere/item"), "ITEM.ZLM");
    {
      dos::KeptAttributes kept(*dos, "D:\\ITEM.ZLM");
      EXPECT_TRUE(kept.kept());
      EXPECT_EQ(modeOf("elsewhere/item") & S_IWUSR, static_cast<mode_t>(S_IWUSR));
      // A save in between puts a new file in the target's place.
      EXPECT_EQ(save(*dos, "D:\\ITEM.ZLM", "new record"), Error::kOk);
    }
    EXPECT_TRUE(isLink("ITEM.ZLM"));
    EXPECT_EQ(read("elsewhere/item"), "new record");
    EXPECT_EQ(modeOf("elsewhere/item"), mode);
    // Erasing the link leaves the target, which gets its bits back too.
    dos::KeptAttributes kept(*dos, "D:\\ITEM.ZLM");
    ASSERT_EQ(dos->erase("D:\\ITEM.ZLM"), Error::kOk);
    kept.putBack();
    EXPECT_EQ(modeOf("elsewhere/item"), mode);
  }
}

TEST_F(KeptFilesTest, ALockWaitsForTheOtherShellAndNestsInOne) {
  write("ZELMLINK.DBF", "records");
  std::unique_ptr<dos::Dos> other = otherShell();
  int outer = -1;
  int inner = -1;
  ASSERT_EQ(dos->lockFile("D:\\ZELMLINK.DBF", outer), Error::kOk);
  ASSERT_EQ(dos->lockFile("D:\\ZELMLINK.DBF", inner), Error::kOk);  // no deadlock with itself
  // A locked file stays open to other shells' reads; only writers wait.
  dos::Handle reader = -1;
  ASSERT_EQ(other->open("D:\\ZELMLINK.DBF", dos::OpenMode::kRead, reader), Error::kOk);
  EXPECT_EQ(other->close(reader), Error::kOk);
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    int token = -1;
    EXPECT_EQ(other->lockFile("D:\\ZELMLINK.DBF", token), Error::kOk);
    taken = true;
    other->unlockFile(token);
  });
  ASSERT_TRUE(WaitForLockWaiter(host("ZELMLINK.DBF")));
  dos->unlockFile(inner);
  // A lock let go wakes its waiters before the unlock returns: this one still
  // waits, so the outer lock still holds the file.
  EXPECT_TRUE(LockWaiterOn(host("ZELMLINK.DBF")));
  EXPECT_FALSE(taken);
  dos->unlockFile(outer);
  waiter.join();
  EXPECT_TRUE(taken);
}

}  // namespace
