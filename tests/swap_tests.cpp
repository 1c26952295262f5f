/*
 * Tests swapping the shell's heap image out to EMS, XMS or a disk file while a child program runs,
 * and bringing it back. The fixture builds a machine of chosen memory sizes, fills its heap with a
 * pattern, runs host shell scripts as DOS programs and compares heap checksums before and after.
 * Some tests call PrepareSwapStore and ReleaseSwapStore alone, others go through a whole
 * RunSwapped. Faults are injected through hooks on the machine's EMS, XMS and DOS services, so
 * they must be set after the machine is rebuilt. Cases that end or limit the process run in a
 * forked death-test child.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/cleanup.hpp"
#include "support/fixtures.hpp"
#include "support/lockless_mount.hpp"
#include "swap/swap_executor.hpp"
#include "swap/swap_internal.hpp"

namespace fs = std::filesystem;

namespace {

// The name carries no drive or directory, so the file lands in the current directory of the
// current drive, D:, which is the fixture's root.
constexpr const char* kSwapName = "$$$MENU.ZL$";

// Each byte is mixed in before a multiplication that wraps at 64 bits, so the order of the bytes
// counts as well as their values. Results are just compared with each other.
std::uint64_t Checksum(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// VmRSS of a /proc status text, in KB; -1 when missing.
long RssKb(const std::string& status) {
  std::istringstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    // strtol skips the blanks after the six characters of the label and stops at the unit, so
    // "VmRSS:  5120 kB" gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Takes a full host path, so it can also read /proc; a file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Initialisers in braces go by position: {96, 1024, 256} is 96 KB of EMS, 1024 KB of XMS and a 256
// KB heap. A size of 0 stands for a machine without that memory.
struct MachineSizes {
  std::size_t emsKb = 1024;
  std::size_t xmsKb = 1024;
  std::size_t heapKb = 256;
};

class SwapTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    rebuild(MachineSizes{});
  }

  // A fresh machine and shell of these sizes, started as the shell starts.
  void rebuild(const MachineSizes& sizes, std::vector<std::string> environment = {}) {
    // The new shell has its own swap state, so a test chooses its mode, fills the heap and sets
    // its faults again after each rebuild.
    MachineOptions options;
    options.heapKb = sizes.heapKb;
    options.emsKb = sizes.emsKb;
    options.xmsKb = sizes.xmsKb;
    options.environment = std::move(environment);
    startMachine(options);
    // Detection has to run for XMS to be used at all: with the driver flag unset, the XMS store is
    // passed over.
    XmsDetect(shell->machine, shell->swap);
    InitSwapExecutor(shell->machine, shell->swap);
  }

  void setMode(std::string_view mode) { SetSwapPolicy(shell->swap, mode); }

  // Fills `bytes` of the heap with a pattern; returns its checksum.
  std::uint64_t fillHeap(std::size_t bytes) {
    auto* p = machine->heap.allocateArray<std::uint8_t>(bytes);
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return 0;
    // The multiplication alone repeats every 256 bytes; the shifted term changes every 512 bytes,
    // so the pattern repeats only after 128 KB. A 16 KB page or 4 KB block that comes back in a
    // neighbour's place therefore changes the checksum.
    for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 9));
    // The sum covers the whole used heap, the shell's own records included, not just the bytes
    // filled here.
    return heapChecksum();
  }
  std::uint64_t heapChecksum() { return Checksum(machine->heap.base(), machine->heap.usedBytes()); }

  // An executable shell script in the temporary directory, run as D:\NAME.EXE.
  void writeScript(const std::string& name, const std::string& body) {
    writeHostFile(name, "#!/bin/sh\n" + body + "\n");
    // The program is started directly, so the script needs its execute permission.
    fs::permissions(hostFile(name), fs::perms::owner_all);
  }
  // A script that writes its argument count and arguments, one a line.
  void writeArgsScript() {
    writeScript("ARGS", "printf '%s\\n' \"$#\" \"$@\" > '" + hostFile("args.txt") + "'");
  }

  // The results the tests tell apart: 0 when the child ran, -5 when no store was found, 1 when the
  // image could not be written out, and a DOS error such as 2 when the child could not be started.
  std::int16_t run(std::string_view command, bool useCommandProcessor = false) {
    return RunSwapped(shell->machine, shell->swap, command, useCommandProcessor, kSwapName);
  }

  // Looks for the extension anywhere in a name, so a swap file under another base name is noticed
  // too; subdirectories are not searched.
  bool anySwapFileLeft() const {
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.path().filename().string().find(".ZL$") != std::string::npos) return true;
    }
    return false;
  }
};

// --- The policy --------------------------------------------------------------

TEST_F(SwapTest, PolicyFollowsTheSwapMode) {
  struct Row {
    const char* mode;
    bool ems, xms, emsFirst;
  };
  // An empty mode and NOSWAP give the same policy here: both memories allowed, XMS first.
  const Row rows[] = {{"", true, true, false},
                      {"EMS", true, true, true},
                      {"XMS", false, true, false},
                      {"DISK", false, false, false},
                      {"NOSWAP", true, true, false}};
  for (const Row& row : rows) {
    SetSwapPolicy(shell->swap, "DISK");  // start from another mode each time
    SetSwapPolicy(shell->swap, row.mode);
    const SwapPolicy& p = shell->swap.policy;
    EXPECT_EQ(p.EmsAllowed, row.ems) << row.mode;
    EXPECT_EQ(p.XmsAllowed, row.xms) << row.mode;
    EXPECT_EQ(p.EmsBeforeXms, row.emsFirst) << row.mode;
    // Hiding the file is expected in each mode, even where the disk is just the last resort.
    EXPECT_TRUE(p.HideSwapFile) << row.mode;
  }
}

TEST_F(SwapTest, StoresAreTriedInThePolicysOrder) {
  // EMS comes in 16 KB pages, so 96 KB holds 6 pages, one fewer than the 7 that a 100 KB image
  // needs. XMS goes by the KB, so 100 is enough and 99 is not.
  struct Row {
    const char* what;
    const char* mode;
    MachineSizes sizes;
    SwapStore expected;
  };
  // The image is 100 KB: 7 EMS pages, 100 KB of XMS.
  const Row rows[] = {
      {"default, XMS has room", "", {1024, 1024, 256}, SwapStore::kXms},
      {"default, XMS just large enough", "", {1024, 100, 256}, SwapStore::kXms},
      {"default, XMS one KB short", "", {1024, 99, 256}, SwapStore::kEms},
      {"default, no XMS", "", {1024, 0, 256}, SwapStore::kEms},
      {"default, XMS too small", "", {1024, 64, 256}, SwapStore::kEms},
      {"default, XMS too small, no EMS", "", {0, 64, 256}, SwapStore::kDisk},
      {"default, EMS full: XMS", "", {96, 1024, 256}, SwapStore::kXms},
      {"default, both too small", "", {96, 64, 256}, SwapStore::kDisk},
      {"EMS first", "EMS", {1024, 1024, 256}, SwapStore::kEms},
      {"EMS first, EMS full", "EMS", {96, 1024, 256}, SwapStore::kXms},
      {"EMS first, neither", "EMS", {0, 0, 256}, SwapStore::kDisk},
      {"XMS only", "XMS", {1024, 1024, 256}, SwapStore::kXms},
      {"XMS only, no XMS, EMS ignored", "XMS", {1024, 0, 256}, SwapStore::kDisk},
      {"disk only", "DISK", {1024, 1024, 256}, SwapStore::kDisk},
  };
  for (const Row& row : rows) {
    rebuild(row.sizes);
    setMode(row.mode);
    fillHeap(100 * 1024 - machine->heap.usedBytes());  // an image of exactly 100 KB
    ASSERT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName)) << row.what;
    EXPECT_EQ(shell->swap.state.storeInUse, row.expected) << row.what;
    EXPECT_EQ(shell->swap.state.imageSize, 100u * 1024) << row.what;
    // The swap file is created while the store is prepared, before anything is written to it, and
    // must not appear when a memory store was chosen.
    EXPECT_EQ(hostExists(kSwapName), row.expected == SwapStore::kDisk) << row.what;
    ReleaseSwapStore(shell->machine, shell->swap);
    EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kNone) << row.what;
    EXPECT_FALSE(hostExists(kSwapName)) << row.what;
  }
}

TEST_F(SwapTest, StoresAreSizedInTheirUnits) {
  // 16385 bytes take two EMS pages and 17 KB of XMS; the rest must stay free.
  rebuild({32, 17, 256});
  setMode("EMS");
  machine->heap.allocate(16385);  // rounded to 16392 by the heap's alignment
  ASSERT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kEms);
  std::uint16_t handle = 0;
  EXPECT_NE(machine->ems.allocate(1, handle), 0);  // both pages taken
  ReleaseSwapStore(shell->machine, shell->swap);

  // The heap is unchanged, so the same image is now measured in KB: 16392 bytes are just over 16
  // KB and need at least 17.
  setMode("XMS");
  ASSERT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kXms);
  std::uint8_t error = 0;
  EXPECT_EQ(machine->xms.queryFree(error), 0);  // all 17 KB taken
  ReleaseSwapStore(shell->machine, shell->swap);
  EXPECT_EQ(machine->xms.queryFree(error), 17);
}

TEST_F(SwapTest, XmsIsOnlyUsedOnceTheDriverWasDetected) {
  // The machine still has 1024 KB of XMS; only the flag is cleared. XMS mode also rules out EMS,
  // which leaves the disk.
  shell->swap.state.xmsDriver = false;
  setMode("XMS");
  fillHeap(4096);
  ASSERT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kDisk);
  ReleaseSwapStore(shell->machine, shell->swap);
}

TEST_F(SwapTest, DiskNeedsMoreFreeSpaceThanTheImage) {
  setMode("DISK");
  fillHeap(40000);
  std::int64_t room = 0;
  // Starts as a value that is no drive number, so the check below proves that the hook was asked.
  std::uint8_t askedDrive = 0xFF;
  // The hook captures room by reference, so later assignments change what the next call reports as
  // free.
  shell->swap.freeSpaceForTests = [&](std::uint8_t drive) {
    askedDrive = drive;
    return room;
  };
  // The image is the whole used heap: the shell's records and the 40000 bytes.
  auto image = static_cast<std::int64_t>(machine->heap.usedBytes());
  room = image;
  EXPECT_FALSE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  EXPECT_EQ(askedDrive, 3);  // the current drive, D:
  EXPECT_FALSE(hostExists(kSwapName));
  // The comparison is strict: as many free bytes as the image has are refused, and one more is
  // accepted.
  room = image + 1;
  ASSERT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  ReleaseSwapStore(shell->machine, shell->swap);

  // A drive letter in the name chooses the drive, in either case.
  room = 0;
  EXPECT_FALSE(PrepareSwapStore(shell->machine, shell->swap, "c:\\$$$MENU.ZL$"));
  // Drives count from A: as 0, so C: is 2 and D: is 3.
  EXPECT_EQ(askedDrive, 2);
  // The last case needs the real query for a drive that does not exist, and the hook must not
  // outlive the locals it refers to.
  shell->swap.freeSpaceForTests = nullptr;
  EXPECT_FALSE(
      PrepareSwapStore(shell->machine, shell->swap, "Q:\\$$$MENU.ZL$"));  // invalid drive: -1
}

TEST_F(SwapTest, SwapFileIsHiddenSystemAndReplacesALeftover) {
  setMode("DISK");
  fillHeap(8192);
  writeHostFile(kSwapName, "left behind");
  // The DOS attribute bits are 1 for read-only, 2 for hidden and 4 for system. The leftover
  // carries all three, so replacing it must get past read-only.
  ASSERT_TRUE(dos::Ok(machine->dos.setAttributes(kSwapName, 0x07)));  // read-only too
  ASSERT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  std::uint8_t attributes = 0;
  ASSERT_TRUE(dos::Ok(machine->dos.getAttributes(kSwapName, attributes)));
  // Only hidden and system remain, 2 + 4 = 6; the read-only bit of the leftover must not carry
  // over to the new file.
  EXPECT_EQ(attributes & 0x07, 0x06);
  ReleaseSwapStore(shell->machine, shell->swap);
  EXPECT_FALSE(hostExists(kSwapName));
}

// Where the file system keeps no locks, nothing tells another shell's swap
// file from a leftover: it is never removed, and the run goes unswapped.
TEST_F(SwapTest, OnAFileSystemWithoutLocksAnExistingSwapFileIsNeverALeftover) {
  // The backing directory lies beside root, not in it, because the mount covers what root holds.
  std::string backing = root + "-back";
  std::filesystem::create_directories(backing);
  LocklessMount mount;
  std::string why = mount.mount(backing, root);
  if (!why.empty()) {
    std::filesystem::remove_all(backing);
    GTEST_SKIP() << why;
  }
  // The machine is built again after mounting, so the D: it starts with is already the file system
  // without locks.
  rebuild(MachineSizes{});
  setMode("DISK");
  fillHeap(8192);
  // The file is written through the mount and so ends up in the backing directory, while root's
  // own content stays covered.
  writeHostFile(kSwapName, "another shell's image");
  EXPECT_FALSE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  EXPECT_EQ(readHostFile(kSwapName), "another shell's image");
  // Without one, the shell swaps there and removes its own file afterwards.
  std::filesystem::remove(hostFile(kSwapName));
  EXPECT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  EXPECT_TRUE(hostExists(kSwapName));
  ReleaseSwapStore(shell->machine, shell->swap);
  EXPECT_FALSE(hostExists(kSwapName));
  // The server has to be gone before its backing directory is removed, and root must be a plain
  // directory again for the fixture's clean-up.
  mount.unmount();
  std::filesystem::remove_all(backing);
}

// --- Whole runs --------------------------------------------------------------

TEST_F(SwapTest, ImageComesBackIntactFromEveryStore) {
  struct Row {
    const char* mode;
    SwapStore store;
  };
  const Row rows[] = {{"", SwapStore::kXms}, {"EMS", SwapStore::kEms}, {"DISK", SwapStore::kDisk}};
  writeArgsScript();
  for (const Row& row : rows) {
    rebuild(MachineSizes{});
    setMode(row.mode);
    // Odd-sized allocations still leave an image of whole 8-byte units; make
    // its last page partial.
    std::uint64_t before = fillHeap(200 * 1024 + 1000);
    // Whichever store copies the image notes which store is marked.
    SwapStore seen = SwapStore::kNone;
    // Only the first copy counts: the image goes out before the child starts, and the copy back
    // would come from the same store.
    auto note = [&] {
      if (seen == SwapStore::kNone) seen = shell->swap.state.storeInUse;
    };
    // The three hooks just watch and let each call succeed. 0x44 is the EMS call that maps a page
    // and 0x0B the XMS call that moves a block.
    machine->ems.fault = [&](std::uint8_t f) -> std::uint8_t {
      if (f == 0x44) note();
      return 0;
    };
    machine->xms.fault = [&](std::uint8_t f) {
      if (f == 0x0B) note();
      return true;
    };
    machine->dos.fault = [&](dos::FaultOp op) {
      if (op == dos::FaultOp::kWrite) note();
      return dos::Error::kOk;
    };
    EXPECT_EQ(run("D:\\ARGS.EXE one two"), 0) << row.mode;
    // Cleared before the checks, so that later DOS writes no longer reach a hook that refers to
    // this round's locals.
    machine->dos.fault = nullptr;
    EXPECT_EQ(seen, row.store) << row.mode;
    EXPECT_EQ(heapChecksum(), before) << row.mode;
    EXPECT_EQ(ReadFile(hostFile("args.txt")), "2\none\ntwo\n") << row.mode;
    EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kNone) << row.mode;
    EXPECT_FALSE(anySwapFileLeft()) << row.mode;
  }
}

TEST_F(SwapTest, SwapFileExistsHiddenOnlyWhileTheChildRuns) {
  setMode("DISK");
  fillHeap(70000);
  // The child lists the directory itself, as the file is gone again by the time the run returns.
  // The DOS hidden attribute does not keep a name out of a host ls.
  writeScript("LIST", "ls -A '" + root + "' > '" + hostFile("list.txt") + "'");
  ASSERT_EQ(run("D:\\LIST.EXE"), 0);
  EXPECT_NE(ReadFile(hostFile("list.txt")).find(kSwapName), std::string::npos);
  EXPECT_FALSE(anySwapFileLeft());
}

TEST_F(SwapTest, SwapFileIsRemovedAfterTheChildChangesDirectory) {
  setMode("DISK");
  fillHeap(5000);
  fs::create_directory(hostFile("SUB"));
  // Run through the command processor, since cd is built into it. The swap name has no directory,
  // so looking it up afresh after a directory change could miss the file.
  ASSERT_EQ(run("cd SUB", true), 0);
  EXPECT_FALSE(anySwapFileLeft());
  EXPECT_FALSE(fs::exists(hostFile("SUB/" + std::string(kSwapName))));
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through a macro of its own, so both are
// asked.
#define ZELM_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELM_UNDER_ASAN 1
#endif

TEST_F(SwapTest, ResidentMemoryDropsWhileTheChildRuns) {
#ifdef ZELM_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer's shadow memory hides the resident size";
#endif
  const char* modes[] = {"", "EMS", "DISK"};
  // The heap of 2048 KB holds this image, and EMS and XMS of 4096 KB each have room for it.
  constexpr std::size_t kImage = 1600 * 1024;
  // The script's parent is the test process, so $PPID gives the memory of the shell while it
  // waits.
  writeScript("RSS", "cat /proc/$PPID/status > '" + hostFile("status.txt") + "'");
  for (const char* mode : modes) {
    rebuild({4096, 4096, 2048});
    setMode(mode);
    std::uint64_t before = fillHeap(kImage);
    // A first run warms what any first child costs the process (its allocator
    // growing), so the second shows what the swap itself gives back.
    ASSERT_EQ(run("D:\\RSS.EXE"), 0) << mode;
    long rssBefore = RssKb(ReadFile("/proc/self/status"));
    ASSERT_EQ(run("D:\\RSS.EXE"), 0) << mode;
    long rssDuring = RssKb(ReadFile(hostFile("status.txt")));
    ASSERT_GT(rssDuring, 0) << mode;
    // At least nine tenths of the image must leave the resident set: 1600 * 9 / 10 = 1440 KB. This
    // holds for the memory stores too, so moving the image to EMS or XMS must not keep it resident
    // there.
    EXPECT_GE(rssBefore - rssDuring, static_cast<long>(kImage / 1024 * 9 / 10))
        << mode << ": " << rssBefore << " KB before, " << rssDuring << " KB during";
    EXPECT_EQ(heapChecksum(), before) << mode;
  }
}

// --- The child's command line ------------------------------------------------

TEST_F(SwapTest, ChildCommandIsBuiltAndCut) {
  // The tail keeps the blank that splits it from the path, and the blank counts: 126 characters
  // are one blank and 125 x. With the processor, "/C " takes three of them and leaves 123.
  struct Row {
    const char* what;
    std::string line;
    bool processor;
    std::string path, tail;
  };
  const std::string longTail(200, 'x');
  const std::string longPath = "C:\\" + std::string(70, 'P');
  const Row rows[] = {
      {"split at the first blank", "C:\\A.EXE  b c", false, "C:\\A.EXE", "  b c"},
      {"no blank", "C:\\A.EXE", false, "C:\\A.EXE", ""},
      {"processor", "A.BAT x", true, "C:\\BIN\\SH", "/C A.BAT x"},
      {"tail cut to 126", "P " + longTail, false, "P", " " + longTail.substr(0, 125)},
      {"path cut to 63", longPath + " t", false, longPath.substr(0, 63), " t"},
      {"processor tail cut", longTail, true, "C:\\BIN\\SH", "/C " + longTail.substr(0, 123)},
  };
  for (const Row& row : rows) {
    ChildCommand child = BuildChildCommand(row.line, row.processor, "C:\\BIN\\SH");
    EXPECT_EQ(child.programPath, row.path) << row.what;
    EXPECT_EQ(child.commandTail, row.tail) << row.what;
  }
}

TEST_F(SwapTest, ChildReceivesTheCutTail) {
  writeArgsScript();
  fillHeap(4096);
  ASSERT_EQ(run("D:\\ARGS.EXE " + std::string(200, 'y')), 0);
  // The blank before the argument uses one of the 126 characters, so 125 of the 200 arrive.
  EXPECT_EQ(ReadFile(hostFile("args.txt")), "1\n" + std::string(125, 'y') + "\n");
  ASSERT_EQ(run("D:\\ARGS.EXE"), 0);
  EXPECT_EQ(ReadFile(hostFile("args.txt")), "0\n");
  // A command line over 255 characters is cut first.
  ASSERT_EQ(run("D:\\ARGS.EXE " + std::string(300, 'z')), 0);
  // The path and the blank take 12 of the 255 characters, which leaves 243 z; the cut of the tail
  // then brings them down to 125.
  EXPECT_EQ(ReadFile(hostFile("args.txt")), "1\n" + std::string(125, 'z') + "\n");
}

TEST_F(SwapTest, ChildIsFoundByThePathCutTo63) {
  // D:\ + directory + \P.EXE is exactly 63 characters.
  std::string directory(63 - 3 - 6, 'L');
  fs::create_directory(hostFile(directory));
  writeScript(directory + "/P", "touch '" + hostFile("ran") + "'");
  std::string path = "D:\\" + directory + "\\P.EXE";
  ASSERT_EQ(path.size(), 63u);
  fillHeap(4096);
  // The program name given is 66 characters long and no such file exists; the run works only
  // because the last three are cut off.
  EXPECT_EQ(run(path + "XYZ"), 0);
  EXPECT_TRUE(hostExists("ran"));
}

// --- Failures before the child -------------------------------------------------

TEST_F(SwapTest, EmptyImageFindsNoStore) {
  // Releasing back to mark 0 empties the heap, so there is no image to store and the run ends
  // before it looks for the program.
  machine->heap.releaseMark(0);
  EXPECT_EQ(run("D:\\ARGS.EXE"), -5);
}

TEST_F(SwapTest, SwapFileThatCannotBeCreatedFindsNoStore) {
  setMode("DISK");
  writeArgsScript();
  fillHeap(4096);
  machine->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kCreate ? dos::Error::kAccessDenied : dos::Error::kOk;
  };
  EXPECT_EQ(run("D:\\ARGS.EXE"), -5);
  // With the fault gone, the next two runs must fail because of the names they are given.
  machine->dos.fault = nullptr;
  EXPECT_EQ(
      RunSwapped(shell->machine, shell->swap, "D:\\ARGS.EXE", false, "D:\\NODIR\\$$$MENU.ZL$"), -5);
  EXPECT_EQ(RunSwapped(shell->machine, shell->swap, "D:\\ARGS.EXE", false, ""), -5);
  EXPECT_FALSE(hostExists("args.txt"));
  EXPECT_FALSE(anySwapFileLeft());
}

TEST_F(SwapTest, StoreNotFreedBlocksLaterRuns) {
  setMode("XMS");
  writeArgsScript();
  fillHeap(4096);
  // 0x0A is the XMS call that frees a block. Failing just that one lets the whole run succeed but
  // leaves the store marked as in use.
  machine->xms.fault = [](std::uint8_t function) { return function != 0x0A; };
  EXPECT_EQ(run("D:\\ARGS.EXE"), 0);
  EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kXms);
  // Removed so that the file, if it turned up again, could only come from the second run.
  fs::remove(hostFile("args.txt"));
  EXPECT_EQ(run("D:\\ARGS.EXE"), -5);
  EXPECT_FALSE(hostExists("args.txt"));
  machine->xms.fault = nullptr;
  // Once freeing works again, an explicit release clears the mark, and the next run can take a
  // store.
  ReleaseSwapStore(shell->machine, shell->swap);
  EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kNone);
  EXPECT_EQ(run("D:\\ARGS.EXE"), 0);
}

TEST_F(SwapTest, FailureToWriteTheImageOutGivesOneAndRunsNothing) {
  struct Row {
    const char* what;
    const char* mode;
    std::function<void(Machine&)> breakIt;
  };
  const Row rows[] = {
      {"EMS mapping", "EMS",
       [](Machine& m) {
         // The counter lives in the hook's own copy, which is why the lambda is mutable. The third
         // mapping fails, so the copy breaks off midway with EMS pages already taken.
         int maps = 0;
         m.ems.fault = [maps](std::uint8_t f) mutable -> std::uint8_t {
           return f == 0x44 && ++maps == 3 ? 0x80 : 0;
         };
       }},
      {"XMS move", "XMS",
       [](Machine& m) { m.xms.fault = [](std::uint8_t f) { return f != 0x0B; }; }},
      {"disk write", "DISK",
       [](Machine& m) {
         m.dos.fault = [](dos::FaultOp op) {
           return op == dos::FaultOp::kWrite ? dos::Error::kDiskFull : dos::Error::kOk;
         };
       }},
  };
  writeArgsScript();
  for (const Row& row : rows) {
    rebuild(MachineSizes{});
    setMode(row.mode);
    std::uint64_t before = fillHeap(100 * 1024);
    // Applied last, because rebuilding would replace the machine that carries the hooks.
    row.breakIt(*machine);
    EXPECT_EQ(run("D:\\ARGS.EXE"), 1) << row.what;
    EXPECT_FALSE(hostExists("args.txt")) << row.what;
    EXPECT_EQ(heapChecksum(), before) << row.what;
    EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kNone) << row.what;
    EXPECT_FALSE(anySwapFileLeft()) << row.what;
    // Nothing of the stores stays taken.
    machine->ems.fault = nullptr;
    // A hook left in place could also fail the calls below that measure what is free.
    machine->xms.fault = nullptr;
    std::uint16_t handle = 0;
    // 64 pages of 16 KB are the machine's whole 1024 KB, so this succeeds only if the failed run
    // gave back each page.
    EXPECT_EQ(machine->ems.allocate(64, handle), 0) << row.what;
    std::uint8_t error = 0;
    EXPECT_EQ(machine->xms.queryFree(error), 1024) << row.what;
  }
}

TEST_F(SwapTest, ShortWriteOfTheImageGivesOne) {
  // The fast style forks without starting the test program again, so the child already has the
  // prepared heap and scripts.
  GTEST_FLAG_SET(death_test_style, "fast");
  setMode("DISK");
  writeArgsScript();
  std::uint64_t before = fillHeap(100 * 1024);
  // A file size limit cuts the last block (4 KB of the 100 KB) short.
  auto runLimited = [&] {
    // Ignoring the signal makes a write past the limit come back short or fail; by default it
    // would end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // Of 4 KB blocks, 24 fit whole (98304 bytes), and the next one gets just 1696 bytes. The limit
    // applies to the forked child alone.
    limit.rlim_cur = limit.rlim_max = 100000;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::int16_t result = run("D:\\ARGS.EXE");
    bool intact = heapChecksum() == before;
    // The verdict travels as an exit status, and _Exit skips the destructors, so the parent's
    // fixture keeps its directory.
    std::_Exit(result == 1 && intact && !hostExists("args.txt") ? 42 : 43);
  };
  EXPECT_EXIT(runLimited(), ::testing::ExitedWithCode(42), "");
  EXPECT_FALSE(anySwapFileLeft());
}

TEST_F(SwapTest, OddImageMovesToXmsInWholeWords) {
  // A driver of the test's own with 4 KB, separate from the machine's, as MoveImageXms is called
  // directly here.
  XmsDriver xms(4);
  std::uint16_t handle = 0;
  ASSERT_TRUE(xms.allocate(4, handle));
  struct Row {
    const char* what;
    std::size_t arenaSize;
    std::size_t movesEachWay;
  };
  // 1001 bytes: with a free byte after the image one move of 1002 bytes; at
  // the arena's very end the last byte travels on its own.
  for (const Row& row : {Row{"room after", 1100, 1}, Row{"arena ends", 1001, 2}}) {
    // The fill makes the byte after the image known. A move of 1002 bytes carries it along, and
    // the final comparison shows that it came back unchanged.
    std::vector<std::uint8_t> arena(row.arenaSize, 0xA5);
    for (std::size_t i = 0; i < 1001; ++i) arena[i] = static_cast<std::uint8_t>(i * 13);
    std::vector<std::uint8_t> original = arena;
    std::size_t moves = 0;
    xms.fault = [&](std::uint8_t f) {
      moves += f == 0x0B;
      return true;
    };
    ASSERT_TRUE(MoveImageXms(xms, handle, arena.data(), 1001, arena.size(), true)) << row.what;
    EXPECT_EQ(moves, row.movesEachWay) << row.what;
    // Only the image is wiped, so the bytes after it still have to match the original.
    std::fill(arena.begin(), arena.begin() + 1001, 0);
    ASSERT_TRUE(MoveImageXms(xms, handle, arena.data(), 1001, arena.size(), false)) << row.what;
    // The counter runs on from the way out, so both directions together give 2 moves or 4.
    EXPECT_EQ(moves, 2 * row.movesEachWay) << row.what;
    EXPECT_EQ(arena, original) << row.what;
  }
}

// --- Failures of the child ----------------------------------------------------

TEST_F(SwapTest, ProgramNotFoundGivesDosErrorWithImageIntact) {
  for (const char* mode : {"", "EMS", "DISK"}) {
    rebuild(MachineSizes{});
    setMode(mode);
    std::uint64_t before = fillHeap(60000);
    // 2 is the DOS error for a file not found. The image has already gone out by then, so it must
    // be brought back before the error is returned.
    EXPECT_EQ(run("D:\\MISSING.EXE a b"), 2) << mode;
    EXPECT_EQ(heapChecksum(), before) << mode;
    EXPECT_EQ(shell->swap.state.storeInUse, SwapStore::kNone) << mode;
    EXPECT_FALSE(anySwapFileLeft()) << mode;
  }
  std::uint8_t error = 0;
  EXPECT_EQ(machine->xms.queryFree(error), 1024);
}

TEST_F(SwapTest, UnsetComspecGivesDosError) {
  rebuild(MachineSizes{}, {"COMSPEC="});
  ASSERT_EQ(machine->dos.getEnv("COMSPEC"), "");
  std::uint64_t before = fillHeap(4096);
  std::int16_t result = run("D:\\ARGS.EXE", true);
  EXPECT_NE(result, 0);
  // 1 is the result for an image that could not be written out, so a DOS error must lie above it
  // to be told apart.
  EXPECT_GT(result, 1);
  EXPECT_EQ(heapChecksum(), before);
}

// --- Failures on the way back: the process ends with status 1 -------------------

TEST_F(SwapTest, FailureToBringTheImageBackEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "fast");
  writeScript("MARK", "touch '" + hostFile("ran") + "'");
  // This child cuts the swap file short behind the shell's back.
  writeScript("CUT", "truncate -s 1000 '" + hostFile(kSwapName) + "'");
  // The same calls move the image out and back. The child's marker file tells the directions
  // apart, so that the faults strike only on the way back.
  auto afterChild = [this] { return hostExists("ran"); };
  struct Row {
    const char* what;
    const char* mode;
    std::function<void(Machine&)> breakIt;
    // Rows that leave this out run the marking child; the last one names the child that cuts the
    // swap file.
    const char* command = "D:\\MARK.EXE";
  };
  const Row rows[] = {
      {"EMS mapping", "EMS",
       [&](Machine& m) {
         m.ems.fault = [&](std::uint8_t f) -> std::uint8_t {
           return f == 0x44 && afterChild() ? 0x80 : 0;
         };
       }},
      {"XMS move", "XMS",
       [&](Machine& m) {
         m.xms.fault = [&](std::uint8_t f) { return f != 0x0B || !afterChild(); };
       }},
      {"disk read", "DISK",
       [&](Machine& m) {
         m.dos.fault = [&](dos::FaultOp op) {
           return op == dos::FaultOp::kRead && afterChild() ? dos::Error::kReadFault
                                                            : dos::Error::kOk;
         };
       }},
      {"disk read short", "DISK", [](Machine&) {}, "D:\\CUT.EXE"},
  };
  for (const Row& row : rows) {
    rebuild(MachineSizes{});
    setMode(row.mode);
    fillHeap(50000);
    row.breakIt(*machine);
    // Without its image the shell cannot go on, so run must not return: the forked process ends
    // with status 1 and still has to remove the swap file.
    EXPECT_EXIT(run(row.command), ::testing::ExitedWithCode(1), "") << row.what;
    EXPECT_FALSE(anySwapFileLeft()) << row.what;
    // The forked process left the marker on the shared disk. If it stayed, the next row's fault
    // would already strike while the image goes out.
    fs::remove(hostFile("ran"));
  }
}

// --- Signals while the child runs ----------------------------------------------

TEST_F(SwapTest, CtrlCAndCtrlBreakDoNotReachTheShellButReachTheChild) {
  GTEST_FLAG_SET(death_test_style, "fast");
  setMode("DISK");
  fillHeap(4096);
  // The child sends the interrupt and quit signals to its parent, the shell,
  // and notes which signals it ignores itself.
  writeScript("SIG",
              "kill -INT $PPID; kill -QUIT $PPID; sleep 0.2; grep SigIgn /proc/$$/status > '" +
                  hostFile("ign.txt") + "'");
  // Status 42 proves that the shell outlived both signals and that the run succeeded; a shell
  // ended by a signal would not exit with a status at all.
  EXPECT_EXIT(
      {
        cleanup::InstallSignalHandlers();
        std::int16_t result = run("D:\\SIG.EXE");
        std::_Exit(result == 0 ? 42 : 43);
      },
      ::testing::ExitedWithCode(42), "");
  std::string ignored = ReadFile(hostFile("ign.txt"));
  ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
  // Signal n is bit n - 1 of the mask: interrupt (2) is 0x2 and quit (3) is 0x4. An ignored signal
  // stays ignored across exec, so the shell must undo its own ignoring for the child.
  unsigned long long mask = std::strtoull(ignored.c_str() + 7, nullptr, 16);
  EXPECT_EQ(mask & ((1ull << (SIGINT - 1)) | (1ull << (SIGQUIT - 1))), 0u) << ignored;
  EXPECT_FALSE(anySwapFileLeft());
}

TEST_F(SwapTest, SwapFileIsRemovedWhenASignalEndsTheShell) {
  GTEST_FLAG_SET(death_test_style, "fast");
  setMode("DISK");
  fillHeap(4096);
  // The sleep keeps the child running while the signal ends the shell.
  writeScript("TERM", "kill -TERM $PPID; sleep 0.5");
  // The shell must end by the signal itself, not by an ordinary exit, so a handler that cleans up
  // has to let the signal take effect afterwards. Status 0 would mean that the run came back.
  EXPECT_EXIT(
      {
        cleanup::InstallSignalHandlers();
        run("D:\\TERM.EXE");
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(anySwapFileLeft());
}

TEST_F(SwapTest, StoreStillHeldIsFreedWhenTheShellEnds) {
  setMode("DISK");
  fillHeap(4096);
  ASSERT_TRUE(PrepareSwapStore(shell->machine, shell->swap, kSwapName));
  ASSERT_TRUE(hostExists(kSwapName));
  // No ReleaseSwapStore comes first: destroying the shell has to free the store, and with it
  // remove the file.
  shell.reset();
  EXPECT_FALSE(hostExists(kSwapName));
}

}  // namespace
