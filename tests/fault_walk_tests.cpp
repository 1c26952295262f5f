// Every operation that writes, run once for each DOS call it makes with that
// call failing (no space, write fault, access denied): the shell comes back,
// shows its message for the failure, and each file it touched holds either
// its bytes from before or exactly the bytes it should have after, never
// something in between; no temporary or swap file stays behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/config_record.hpp"
#include "config/configuration.hpp"
#include "items/choosers.hpp"
#include "items_support.hpp"
#include "links/link_file.hpp"
#include "links/links.hpp"
#include "platform/host/cleanup.hpp"
#include "run/run_loops.hpp"
#include "support/link_records.hpp"
#include "swap/swap_executor.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoFile = "(no file)";

// One run with the failAt-th counted DOS call failing.
struct Fault {
  int failAt = 0;
  dos::Error error = dos::Error::kOk;
  int calls = 0;
  bool hit = false;
  dos::FaultOp op{};
};

std::string OpName(dos::FaultOp op) {
  static const char* const kNames[] = {"create", "open",  "write",  "read",
                                       "close",  "erase", "rename", "set attributes"};
  return kNames[static_cast<int>(op)];
}

class FaultWalkTest : public ItemsFixture {
 protected:
  // The bytes of a file in the test directory, or kNoFile.
  std::string state(const std::string& name) const {
    return hostExists(name) ? readHostFile(name) : std::string(kNoFile);
  }
  void setState(const std::string& name, const std::string& bytes) {
    std::error_code ec;
    fs::permissions(hostFile(name), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove(hostFile(name), ec);
    if (bytes != kNoFile) writeHostFile(name, bytes);
  }

  // The failAt-th call that `spare` does not exempt fails.
  void arm(Fault& f, std::function<bool(dos::FaultOp)> spare = nullptr) {
    shell->dos.fault = [&f, spare](dos::FaultOp op) {
      if (spare && spare(op)) return dos::Error::kOk;
      if (++f.calls != f.failAt) return dos::Error::kOk;
      f.hit = true;
      f.op = op;
      return f.error;
    };
  }

  // Runs `one` without a fault (failAt 0), then with failAt = 1, 2, ... for
  // each error until a run meets no fault. Each run starts from the same files.
  void walk(const std::function<void(Fault&)>& one) {
    Fault clean;
    screens.clear();
    one(clean);
    shell->dos.fault = nullptr;
    drainKeys();
    for (dos::Error error :
         {dos::Error::kDiskFull, dos::Error::kWriteFault, dos::Error::kAccessDenied}) {
      for (int k = 1;; ++k) {
        SCOPED_TRACE("error " + std::to_string(static_cast<int>(error)) + ", call " +
                     std::to_string(k));
        Fault f;
        f.failAt = k;
        f.error = error;
        screens.clear();
        one(f);
        shell->dos.fault = nullptr;
        EXPECT_EQ(shell->windows.count(), 0);
        drainKeys();
        if (!f.hit) break;
        ++faultsInjected;
        RecordProperty("faults_injected", faultsInjected);
        ASSERT_LT(k, 400);
      }
    }
  }

  // Notes the operation kinds whose failure the user was told about.
  void noteReported(const Fault& f, bool reported) {
    if (f.hit && reported) reportedOps.insert(f.op);
  }
  void expectReported(std::initializer_list<dos::FaultOp> ops) {
    for (dos::FaultOp op : ops) EXPECT_TRUE(reportedOps.count(op)) << OpName(op);
  }

  std::set<dos::FaultOp> reportedOps;
  int faultsInjected = 0;
};

// --- Menu items -------------------------------------------------------------------

TEST_F(FaultWalkTest, MakingAnItemKeepsTheItemOfThatTitleWhole) {
  const std::string made = RecordBytes(MakeItem({"GAMES", "VI", "EXE", "", "", "", ""}));
  for (const std::string& before :
       {std::string(kNoFile), RecordBytes(MakeItem({"GAMES", "WP", "COM", "C:\\", "", "", ""}))}) {
    SCOPED_TRACE(before == kNoFile ? "new title" : "title of an item");
    reportedOps.clear();
    walk([&](Fault& f) {
      setState("GAMES.ZLM", before);
      arm(f);
      pushNewItemKeys("games");
      SetupItems(*shell, "NOWIN");
      EXPECT_TRUE(console.exhausted());
      bool failed = shown(" Error Encountered Writing to Disk! ");
      bool saved = shown(" Success! Will you Create Another Menu Item? ");
      EXPECT_NE(failed, saved);
      EXPECT_EQ(state("GAMES.ZLM"), failed ? before : made);
      if (f.op != dos::FaultOp::kErase) {
        EXPECT_FALSE(hostExists("ZLMITEM.$$$"));
      }
      EXPECT_TRUE(!failed || f.hit);
      EXPECT_TRUE(shell->RunLoopStop);
      noteReported(f, failed);
      std::remove(hostFile("ZLMITEM.$$$").c_str());
    });
    expectReported(
        {dos::FaultOp::kCreate, dos::FaultOp::kWrite, dos::FaultOp::kClose, dos::FaultOp::kRename});
  }
}

TEST_F(FaultWalkTest, EditingAnItemKeepsItsFileAndAttributes) {
  const std::string before = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "C:\\WP", "", "", ""}));
  const std::string edited = RecordBytes(MakeItem({"GAMES", "VI", "EXE", "C:\\WP", "", "", ""}));
  const std::uint8_t attributes = dos::attr::kHidden | dos::attr::kReadOnly;
  bool attributesWork = attributesKept();
  walk([&](Fault& f) {
    putItemFile("GAMES.ZLM", before, attributes);
    arm(f);
    pushWatched(keys::kEnter);
    pushWatchedText("vi");
    pushWatched(keys::kF2);
    pushWatched(keys::kEnter);
    EditItem(*shell, "D:\\GAMES.ZLM");
    bool failed = shown(" Error Encountered Writing to Disk! ") ||
                  shown(" Error Encountered Opening GAMES.ZLM ") ||
                  shown(" Error Encountered Reading GAMES.ZLM");
    EXPECT_EQ(state("GAMES.ZLM"), failed ? before : edited);
    EXPECT_TRUE(!failed || f.hit);
    if (f.op != dos::FaultOp::kErase) {
      EXPECT_FALSE(hostExists("ZLMITEM.$$$"));
    }
    if (attributesWork && f.op != dos::FaultOp::kSetAttributes) {
      EXPECT_EQ(attributesOf("GAMES.ZLM"), attributes);
    }
    noteReported(f, failed);
    std::remove(hostFile("ZLMITEM.$$$").c_str());
  });
  expectReported({dos::FaultOp::kOpen, dos::FaultOp::kRead, dos::FaultOp::kCreate,
                  dos::FaultOp::kWrite, dos::FaultOp::kClose, dos::FaultOp::kRename});
}

// --- The configuration ---------------------------------------------------------------

class ConfigFaultWalkTest : public FaultWalkTest {
 protected:
  static std::string RecordBytesOf(const ConfigRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
  static ConfigRecord Sample() {
    ConfigRecord r = DefaultConfiguration();
    std::memset(r.FrameMenuWindow.chars + 1, 'q', 20);  // kept as read
    return r;
  }
  // Frame colour 31, as typed into the first field.
  static std::string Saved(ConfigRecord r) {
    r.FrameColour = 31;
    return RecordBytesOf(r);
  }
  void editFrameColour(Fault& f) {
    arm(f);
    pushWatchedText("31");
    pushWatched(keys::kF2);
    pushWatched(keys::kEnter);
    ConfigurationEditor(*shell);
  }
  bool failureShown() const {
    return shown(" Error Encountered Writing to Disk") ||
           shown(" Error Encountered Opening ZELMMENU.CFG ") ||
           shown(" Error Encountered Reading ZELMMENU.CFG ");
  }
};

TEST_F(ConfigFaultWalkTest, SavingNeverLosesTheConfiguration) {
  const ConfigRecord sample = Sample();
  const std::string before = RecordBytesOf(sample);
  const std::string saved = Saved(sample);
  const std::uint8_t attributes = dos::attr::kHidden | dos::attr::kReadOnly;
  bool attributesWork = attributesKept();
  walk([&](Fault& f) {
    setState("ZELMMENU.CFG", before);
    // Hidden needs extended attributes; the checks that rely on it ask attributesKept().
    dos::BestEffort(shell->dos.setAttributes("D:\\ZELMMENU.CFG", attributes));
    LoadConfiguration(*shell);
    const PickColours colours = shell->colours.ItemListColours;
    editFrameColour(f);
    bool failed = failureShown();
    EXPECT_EQ(state("ZELMMENU.CFG"), failed ? before : saved);
    EXPECT_TRUE(!failed || f.hit);
    if (failed) {
      // The settings in use stay those of the file.
      EXPECT_EQ(shell->colours.ItemListColours, colours);
    } else if (!f.hit) {
      EXPECT_EQ(shell->colours.ItemListColours[1], 31);
    }
    if (attributesWork && f.op != dos::FaultOp::kSetAttributes) {
      EXPECT_EQ(attributesOf("ZELMMENU.CFG"), attributes);
    }
    if (f.op != dos::FaultOp::kErase) {
      EXPECT_FALSE(hostExists("ZELMMENU.$$$"));
    }
    noteReported(f, failed);
    std::remove(hostFile("ZELMMENU.$$$").c_str());
  });
  expectReported({dos::FaultOp::kOpen, dos::FaultOp::kRead, dos::FaultOp::kCreate,
                  dos::FaultOp::kWrite, dos::FaultOp::kClose, dos::FaultOp::kRename});
}

TEST_F(ConfigFaultWalkTest, AFirstSaveLeavesNoFileAnEmptyOneOrTheRecord) {
  const ConfigRecord defaults = DefaultConfiguration();
  const std::string saved = Saved(defaults);
  walk([&](Fault& f) {
    setState("ZELMMENU.CFG", kNoFile);
    shell->configRecord = ConfigRecord{};
    editFrameColour(f);
    bool failed = failureShown();
    std::string now = state("ZELMMENU.CFG");
    // Opening the editor makes the missing file, empty, at once.
    EXPECT_TRUE(failed ? (now == kNoFile || now.empty()) : now == saved) << now.size();
    EXPECT_TRUE(!failed || f.hit);
    if (f.op != dos::FaultOp::kErase) {
      EXPECT_FALSE(hostExists("ZELMMENU.$$$"));
    }
    noteReported(f, failed);
    std::remove(hostFile("ZELMMENU.$$$").c_str());
  });
  expectReported({dos::FaultOp::kCreate, dos::FaultOp::kWrite, dos::FaultOp::kRename});
}

// --- Linked items ---------------------------------------------------------------------
// The deletion has its own walk beside its other tests.

class LinkFaultWalkTest : public FaultWalkTest {
 protected:
  bool failureShown() const {
    return shown(" Error Encountered reading ") || shown(" Error Encountered Writing to Disk! ") ||
           shown(" Error Encountered Reading from Disk! ") ||
           shown(" I am unable to create ZELMLINK.DBF!");
  }
};

TEST_F(LinkFaultWalkTest, AddingGoesIntoTheFreeSlotOrNowhere) {
  const std::vector<LinkItem> items = {NamedLink("A.TXT"), NamedLink(""), NamedLink("B.TXT")};
  for (const std::string& before : {Bytes(items), std::string(kNoFile)}) {
    SCOPED_TRACE(before == kNoFile ? "no link file yet" : "free slot in the middle");
    reportedOps.clear();
    std::string added;  // what the run without a fault leaves
    walk([&](Fault& f) {
      setState("ZELMLINK.DBF", before);
      shell->RunLoopStop = false;
      arm(f);
      pushWatchedText("X.TXT");
      pushWatched(keys::kEnter);
      pushWatched(keys::kEnter);
      pushWatchedText("X.EXE");
      pushWatched(keys::kF2);
      pushWatched(keys::kEnter);
      LinkEditor(*shell, "", 0);
      std::string now = state("ZELMLINK.DBF");
      bool failed = failureShown();
      bool asked = shown(" Will you now Create Another LINK Item? ");
      EXPECT_NE(failed, asked);
      if (f.failAt == 0) {
        added = now;
        ASSERT_EQ(added.size(), before == kNoFile ? 233u : 3u * 233);
        EXPECT_EQ(added.substr(before == kNoFile ? 0 : 233, 6), "\x05X.TXT");
        return;
      }
      if (asked) {
        EXPECT_EQ(now, added);
      } else {
        // A close that fails after the record went out still tells the user.
        EXPECT_TRUE(now == before || now == added || (before == kNoFile && now.empty()))
            << now.size();
      }
      EXPECT_TRUE(!failed || f.hit);
      noteReported(f, failed);
    });
    if (before == kNoFile) {
      expectReported({dos::FaultOp::kCreate, dos::FaultOp::kOpen, dos::FaultOp::kWrite});
    } else {
      expectReported({dos::FaultOp::kOpen, dos::FaultOp::kRead, dos::FaultOp::kWrite});
    }
  }
}

TEST_F(LinkFaultWalkTest, ReplacingTouchesOnlyItsRecord) {
  const std::vector<LinkItem> items = {NamedLink("A.TXT"), NamedLink("B.TXT"), NamedLink("C.TXT")};
  const std::string before = Bytes(items);
  std::string replaced;
  walk([&](Fault& f) {
    setState("ZELMLINK.DBF", before);
    shell->RunLoopStop = false;
    arm(f);
    pushWatchedText("Y.TXT");  // the first key replaces the whole name
    pushWatched(keys::kF2);
    pushWatched(keys::kEnter);
    LinkEditor(*shell, "EDIT", 2);
    std::string now = state("ZELMLINK.DBF");
    bool failed = failureShown();
    if (f.failAt == 0) {
      replaced = now;
      ASSERT_EQ(replaced.size(), before.size());
      EXPECT_EQ(replaced.substr(233, 6), "\x05Y.TXT");
      EXPECT_EQ(replaced.substr(0, 233), before.substr(0, 233));
      EXPECT_EQ(replaced.substr(466), before.substr(466));
      return;
    }
    EXPECT_TRUE(failed ? (now == before || now == replaced) : now == replaced);
    EXPECT_TRUE(!failed || f.hit);
    noteReported(f, failed);
  });
  expectReported({dos::FaultOp::kOpen, dos::FaultOp::kRead, dos::FaultOp::kWrite});
}

// --- SIGKILL at every step ---------------------------------------------------------------
// Each save runs in a child process that is killed outright just before its
// k-th DOS call, for k = 1, 2, ... until a run ends by itself: before and
// after each kill the file holds its whole old bytes or its whole new ones,
// and what a kill leaves under a pending name goes with the next save.

class KillWalkTest : public FaultWalkTest {
 protected:
  // `prepare` sets the files up, `save` is the save (keys included), `whole`
  // says whether bytes are a whole old or new file; `saved` is what the save
  // leaves when nothing stops it.
  void killWalk(const std::function<void()>& prepare, const std::function<void()>& save,
                const std::string& name, const std::function<bool(const std::string&)>& whole,
                const std::string& saved, const std::vector<std::string>& pendingNames) {
    int kills = 0;
    for (int k = 1;; ++k) {
      SCOPED_TRACE("killed before call " + std::to_string(k));
      prepare();
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        int calls = 0;
        shell->dos.fault = [&calls, k](dos::FaultOp) {
          if (++calls == k) ::kill(::getpid(), SIGKILL);
          return dos::Error::kOk;
        };
        save();
        ::_exit(0);
      }
      int status = -1;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
      EXPECT_TRUE(whole(state(name))) << state(name).size();
      if (!killed) {
        EXPECT_EQ(state(name), saved);
        for (const std::string& pending : pendingNames) EXPECT_FALSE(hostExists(pending));
        break;
      }
      ++kills;
      // The next save, undisturbed, clears what the kill left.
      prepare();
      save();
      drainKeys();
      EXPECT_EQ(state(name), saved);
      for (const std::string& pending : pendingNames) EXPECT_FALSE(hostExists(pending));
      ASSERT_LT(k, 400);
    }
    RecordProperty("kills", kills);
    EXPECT_GT(kills, 2);
  }
  static std::function<bool(const std::string&)> OneOf(std::vector<std::string> allowed) {
    return [allowed](const std::string& bytes) {
      return std::find(allowed.begin(), allowed.end(), bytes) != allowed.end();
    };
  }
};

TEST_F(KillWalkTest, MakingAndEditingAnItem) {
  const std::string before = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "C:\\WP", "", "", ""}));
  const std::string edited = RecordBytes(MakeItem({"GAMES", "VI", "EXE", "C:\\WP", "", "", ""}));
  const std::string made = RecordBytes(MakeItem({"GAMES", "VI", "EXE", "", "", "", ""}));
  auto prepare = [&] { putItemFile("GAMES.ZLM", before, dos::attr::kHidden); };
  killWalk(prepare,
           [&] {
             pushWatched(keys::kEnter);
             pushWatchedText("vi");
             pushWatched(keys::kF2);
             pushWatched(keys::kEnter);
             EditItem(*shell, "D:\\GAMES.ZLM");
           },
           "GAMES.ZLM", OneOf({before, edited}), edited, {"ZLMITEM.$$$"});
  killWalk(prepare,
           [&] {
             pushNewItemKeys("games");
             SetupItems(*shell, "NOWIN");
           },
           "GAMES.ZLM", OneOf({before, made}), made, {"ZLMITEM.$$$"});
}

TEST_F(KillWalkTest, SavingTheConfiguration) {
  ConfigRecord r = DefaultConfiguration();
  auto bytesOf = [](const ConfigRecord& c) {
    return std::string(reinterpret_cast<const char*>(&c), sizeof c);
  };
  const std::string before = bytesOf(r);
  r.FrameColour = 31;
  const std::string saved = bytesOf(r);
  killWalk(
      [&] {
        setState("ZELMMENU.CFG", before);
        ASSERT_EQ(shell->dos.setAttributes("D:\\ZELMMENU.CFG", dos::attr::kReadOnly),
                  dos::Error::kOk);
      },
      [&] {
        pushWatchedText("31");
        pushWatched(keys::kF2);
        pushWatched(keys::kEnter);
        ConfigurationEditor(*shell);
      },
      "ZELMMENU.CFG", OneOf({before, saved}), saved, {"ZELMMENU.$$$"});
}

TEST_F(KillWalkTest, AddingAndDeletingALink) {
  const std::vector<LinkItem> items = {NamedLink("A.TXT"), NamedLink("B.TXT"), NamedLink("C.TXT")};
  const std::string old = Bytes(items);
  const std::string blanked = Bytes({items[0], Blanked(items[1]), items[2]});
  const std::string rewritten = Bytes({items[0], items[2]});
  killWalk([&] { setState("ZELMLINK.DBF", old); },
           [&] {
             shell->LinkExitCommand = "DEL";
             pushWatchedText("Y");
             pushWatched(keys::kEnter);
             LinkDeleter(*shell, 2);
           },
           "ZELMLINK.DBF", OneOf({old, blanked, rewritten}), rewritten, {"MENUFILE.$$$"});
  const std::string added = Bytes({items[0], items[1], items[2], NamedLink("D.TXT")});
  killWalk([&] { setState("ZELMLINK.DBF", old); },
           [&] { AddLinkRecord(*shell, "D:\\ZELMLINK.DBF", NamedLink("D.TXT")); }, "ZELMLINK.DBF",
           OneOf({old, added}), added, {});
}

// --- The swap file --------------------------------------------------------------------

// An item run swapped to the disk. The reads that bring the image back are
// not failed here: that failure ends the process by design and has its own
// tests with the executor.
// A signal that ends the shell while a form is open on a file (a closed
// terminal window, a kill): the file gets back the attributes noted before
// the form, as on every other way out.
TEST_F(KillWalkTest, AnEndingSignalWithAFormOpenPutsTheAttributesBack) {
  if (!attributesKept()) GTEST_SKIP() << "the test drive keeps no DOS attributes";
  const std::uint8_t noted = dos::attr::kReadOnly | dos::attr::kHidden | dos::attr::kSystem;
  const std::string item = RecordBytes(MakeItem({"GAMES", "WP", "EXE", "", "", "", ""}));
  const ConfigRecord config = DefaultConfiguration();
  const std::string configBytes(reinterpret_cast<const char*>(&config), sizeof config);
  struct Case {
    const char* form;
    const char* file;
    const std::string& bytes;
    std::function<void()> open;
  } cases[] = {
      {"item editor", "GAMES.ZLM", item, [&] { EditItem(*shell, "D:\\GAMES.ZLM"); }},
      {"configuration editor", "ZELMMENU.CFG", configBytes, [&] { ConfigurationEditor(*shell); }},
  };
  for (const Case& c : cases) {
    for (int sig : {SIGHUP, SIGTERM}) {
      SCOPED_TRACE(std::string(c.form) + " " + strsignal(sig));
      putItemFile(c.file, c.bytes, noted);
      ::chmod(hostFile(c.file).c_str(), 0440);
      bool armed = false;
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::signal(sig, SIG_DFL);
        cleanup::InstallSignalHandlers();
        // The form's first key: the file is archive only now.
        console.pushAction([&armed, this, &c, sig] {
          armed = attributesOf(c.file) == dos::attr::kArchive;
          if (armed) ::kill(::getpid(), sig);
        });
        console.pushKey(keys::kEsc);
        c.open();
        ::_exit(armed ? 1 : 2);
      }
      int status = -1;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(readHostFile(c.file), c.bytes);
      EXPECT_EQ(attributesOf(c.file), noted);
      struct stat st {};
      ASSERT_EQ(::stat(hostFile(c.file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0440u);
    }
  }
}

class SwapFaultWalkTest : public FaultWalkTest {
 protected:
  void SetUp() override {
    FaultWalkTest::SetUp();
    calls = hostFile("calls.txt");
    makeScript("RECORD", "echo comspec >>'" + calls + "'");
    makeScript("PROG", "echo direct >>'" + calls + "'");
    startSwappingToDisk(hostFile("RECORD"));
    // What the shell keeps in its heap: it must come back whatever happens.
    kept = shell->heap.allocateArray<std::uint8_t>(kKeptBytes);
    ASSERT_NE(kept, nullptr);
    for (std::size_t i = 0; i < kKeptBytes; ++i) kept[i] = static_cast<std::uint8_t>(i * 7 + 3);
    usedBefore = shell->heap.usedBytes();
  }
  void makeScript(const std::string& name, const std::string& body) {
    writeHostFile(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(hostFile(name), fs::perms::owner_all);
  }
  bool heapIntact() const {
    if (shell->heap.usedBytes() != usedBefore) return false;
    for (std::size_t i = 0; i < kKeptBytes; ++i) {
      if (kept[i] != static_cast<std::uint8_t>(i * 7 + 3)) return false;
    }
    return true;
  }
  static constexpr std::size_t kKeptBytes = 40000;
  std::string calls;
  std::uint8_t* kept = nullptr;
  std::size_t usedBefore = 0;
};

TEST_F(SwapFaultWalkTest, ARunSwappedToDiskAlwaysComesBackAndLeavesNoSwapFile) {
  const std::string item = RecordBytes(MakeItem({"A", "PROG", "EXE", "D:\\", "", "", ""}));
  const char* swapFile = "$$$MENU.ZL$";
  walk([&](Fault& f) {
    putItemFile("A.ZLM", item);
    std::remove(calls.c_str());
    arm(f, [&](dos::FaultOp op) { return op == dos::FaultOp::kRead && hostExists(swapFile); });
    pushWatched(keys::kEnter);  // the first item
    pushWatched(keys::kEnter);  // a box, if one comes
    shell->RunLoopStop = false;
    ItemRunLoop(*shell);
    std::string ran = hostExists("calls.txt") ? readHostFile("calls.txt") : "";
    bool unswapped = shown("I can't SWAP now so I will RUN without swapping");
    bool unread = shown(" Error Encountered Reading A.ZLM");
    EXPECT_EQ(ran, unread ? "" : unswapped ? "comspec\n" : "direct\n");
    EXPECT_TRUE((!unswapped && !unread) || f.hit);
    EXPECT_TRUE(heapIntact());
    EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kNone);
    EXPECT_EQ(readHostFile("A.ZLM"), item);
    EXPECT_EQ(shell->dos.currentDirectory(), "D:\\");
    if (f.op == dos::FaultOp::kErase && hostExists(swapFile)) {
      // Only the erase itself can leave it; the next run takes it over and removes it.
      f.hit = false;
      shell->dos.fault = nullptr;
      pushWatched(keys::kEnter);
      ItemRunLoop(*shell);
      f.hit = true;
    }
    EXPECT_FALSE(hostExists(swapFile));
    noteReported(f, unswapped || unread);
  });
  expectReported(
      {dos::FaultOp::kOpen, dos::FaultOp::kRead, dos::FaultOp::kCreate, dos::FaultOp::kWrite});
  EXPECT_GT(faultsInjected, 0);
}

}  // namespace
