/*
 * Exercises the DOS file layer against a temporary drive backed by a host directory. The tests
 * place files with the fixture's host helpers, act on them through `dos` with DOS paths, and then
 * check both the returned error code and what the host now holds: contents, mode bits and extended
 * attributes. Steps within a test build on each other, so their order matters. Tests that need
 * user extended attributes skip themselves where the temporary file system keeps none.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>

#include "support/temp_drive.hpp"

namespace {

using dos::Error;
namespace attr = dos::attr;

// Adds two probes, one looking at a file through DOS and one through the host, so that a test can
// check both sides of the same change.
class DosFiles : public TempDrive {
 protected:
  std::uint8_t attributesOf(const char* path) {
    // Starts with every bit set, so a call that fails and stores nothing doesn't pass for a
    // plausible set of attributes.
    std::uint8_t a = 0xFF;
    EXPECT_EQ(dos->getAttributes(path, a), Error::kOk) << path;
    return a;
  }
  mode_t modeOf(const std::string& name) const {
    // Zeroed first: if stat fails the result is mode 0, which matches none of the modes the tests
    // expect.
    struct stat st {};
    ::stat(host(name).c_str(), &st);
    // Drops the file type bits and keeps the permission bits.
    return st.st_mode & 07777;
  }
};

TEST_F(DosFiles, CreateWriteReadSeekAndSize) {
  dos::Handle h = -1;
  ASSERT_EQ(dos->create("D:\\New.Dat", 0, h), Error::kOk);
  EXPECT_TRUE(exists("New.Dat"));  // exactly the name given
  EXPECT_EQ(modeOf("New.Dat"), 0600u);
  // The handle is itself a host descriptor, so fcntl can inspect it. Close-on-exec keeps it from
  // leaking into programs the process starts.
  EXPECT_NE(::fcntl(h, F_GETFD) & FD_CLOEXEC, 0);
  std::uint32_t done = 0;
  ASSERT_EQ(dos->write(h, "hello world", 11, done), Error::kOk);
  EXPECT_EQ(done, 11u);
  std::uint32_t size = 0;
  ASSERT_EQ(dos->fileSize(h, size), Error::kOk);
  EXPECT_EQ(size, 11u);
  // Offset 6 is the "w" of "hello world", which leaves 5 of the 11 bytes for the larger read
  // below.
  ASSERT_EQ(dos->seek(h, 6), Error::kOk);
  char buffer[16] = {};
  ASSERT_EQ(dos->read(h, buffer, sizeof buffer, done), Error::kOk);
  EXPECT_EQ(done, 5u);  // short at the end of the file, not an error
  EXPECT_EQ(std::string(buffer, done), "world");
  EXPECT_EQ(dos->flush(h), Error::kOk);
  EXPECT_EQ(dos->close(h), Error::kOk);

  // Opened again through another case; create truncates.
  ASSERT_EQ(dos->open("d:\\new.dat", dos::OpenMode::kRead, h), Error::kOk);
  EXPECT_NE(::fcntl(h, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(dos->write(h, "x", 1, done), Error::kAccessDenied);  // opened for reading
  EXPECT_EQ(dos->close(h), dos::Error::kOk);
  // The name differs only in case from the file already there, so create must empty New.Dat and
  // keep its spelling, not add a second file beside it.
  ASSERT_EQ(dos->create("D:\\NEW.DAT", 0, h), Error::kOk);
  EXPECT_EQ(dos->close(h), dos::Error::kOk);
  EXPECT_EQ(read("New.Dat"), "");
  EXPECT_FALSE(exists("NEW.DAT"));
}

TEST_F(DosFiles, OpenAndCreateFailures) {
  // Starts at 99 so that the -1 below proves a failed open overwrites the handle. Callers can then
  // test for a handle of 0 or more.
  dos::Handle h = 99;
  EXPECT_EQ(dos->open("D:\\MISSING.DAT", dos::OpenMode::kRead, h), Error::kFileNotFound);
  EXPECT_EQ(h, -1);
  // A missing directory on the way is told apart from a missing file in an existing directory.
  EXPECT_EQ(dos->open("D:\\NODIR\\X.DAT", dos::OpenMode::kRead, h), Error::kPathNotFound);
  EXPECT_EQ(dos->create("D:\\NODIR\\X.DAT", 0, h), Error::kPathNotFound);
  mkdir("Sub");
  EXPECT_EQ(dos->open("D:\\SUB", dos::OpenMode::kRead, h), Error::kAccessDenied);
  EXPECT_EQ(dos->create("D:\\SUB", 0, h), Error::kAccessDenied);
  std::uint32_t done = 0;
  char byte = 0;
  EXPECT_EQ(dos->read(12345, &byte, 1, done), Error::kInvalidHandle);
  EXPECT_EQ(dos->close(12345), Error::kInvalidHandle);
}

// A host file of 4 GiB or more is no DOS file: it is neither opened nor
// replaced, so nothing reads or rewrites only its first 4 GiB.
TEST_F(DosFiles, AFileOf4GiBOrMoreIsNoDosFile) {
  // 2^32 is one more than a 32-bit size can hold, and sizes here are reported as std::uint32_t.
  // The first case, 4294967295, is the largest that still fits; 4 GiB + 5 would wrap round to 5.
  constexpr std::uint64_t k4GiB = std::uint64_t{1} << 32;
  struct Case {
    std::uint64_t size;
    bool opens;
  } cases[] = {{k4GiB - 1, true}, {k4GiB, false}, {k4GiB + 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    write("BIG.DBF", "");
    ASSERT_EQ(::truncate(host("BIG.DBF").c_str(), static_cast<off_t>(c.size)), 0);  // sparse
    for (dos::OpenMode mode : {dos::OpenMode::kRead, dos::OpenMode::kReadWrite}) {
      dos::Handle h = -1;
      // Only success or refusal is compared, so the test doesn't pin which error a file that is
      // too large gives.
      EXPECT_EQ(dos->open("BIG.DBF", mode, h) == Error::kOk, c.opens);
      if (h >= 0) {
        EXPECT_EQ(dos->close(h), Error::kOk);
      }
    }
    dos::Handle h = -1;
    // Starting a replacement must obey the same limit as open. The second name is the working
    // file.
    Error begun = dos->beginReplace("BIG.DBF", "BIG.$$$", h);
    EXPECT_EQ(begun == Error::kOk, c.opens);
    // Gives up whatever was begun, so the size check below sees the target as it was and the next
    // case starts afresh.
    if (h >= 0) dos->abandonReplace(h);
    EXPECT_EQ(std::filesystem::file_size(host("BIG.DBF")), c.size);
  }
}

TEST_F(DosFiles, ReadOnlyIsTheOwnerWriteBitAndIsEnforced) {
  write("Locked.txt", "keep", 0644);
  ASSERT_EQ(dos->setAttributes("D:\\LOCKED.TXT", attr::kReadOnly | attr::kArchive), Error::kOk);
  // 0644 without the owner write bit 0200 is 0444. The read bits stay as they were.
  EXPECT_EQ(modeOf("Locked.txt"), 0444u);
  EXPECT_EQ(attributesOf("D:\\LOCKED.TXT"), attr::kReadOnly | attr::kArchive);

  // Refused also for a process that the host would let through (root).
  dos::Handle h = -1;
  EXPECT_EQ(dos->open("D:\\LOCKED.TXT", dos::OpenMode::kWrite, h), Error::kAccessDenied);
  EXPECT_EQ(dos->open("D:\\LOCKED.TXT", dos::OpenMode::kReadWrite, h), Error::kAccessDenied);
  EXPECT_EQ(dos->create("D:\\LOCKED.TXT", 0, h), Error::kAccessDenied);
  EXPECT_EQ(dos->erase("D:\\LOCKED.TXT"), Error::kAccessDenied);
  write("Other.txt", "new");
  // The read-only target is what refuses this, as the source is an ordinary writable file.
  EXPECT_EQ(dos->replace("D:\\OTHER.TXT", "D:\\LOCKED.TXT"), Error::kAccessDenied);
  EXPECT_EQ(read("Locked.txt"), "keep");
  ASSERT_EQ(dos->open("D:\\LOCKED.TXT", dos::OpenMode::kRead, h), Error::kOk);
  EXPECT_EQ(dos->close(h), dos::Error::kOk);

  // A read-only file by the host's bits alone is read-only to DOS.
  write("Host.txt", "x", 0400);
  EXPECT_EQ(attributesOf("D:\\HOST.TXT") & attr::kReadOnly, attr::kReadOnly);

  // Clearing read-only puts back 0200, and the erase that was refused above then succeeds.
  ASSERT_EQ(dos->setAttributes("D:\\LOCKED.TXT", attr::kArchive), Error::kOk);
  EXPECT_EQ(modeOf("Locked.txt"), 0644u);
  EXPECT_EQ(dos->erase("D:\\LOCKED.TXT"), Error::kOk);
  EXPECT_FALSE(exists("Locked.txt"));
}

TEST_F(DosFiles, CreateWithReadOnlyGivesAWritableHandle) {
  dos::Handle h = -1;
  // Read-only binds later opens, not the handle that create returns; otherwise a read-only file
  // could never be filled.
  ASSERT_EQ(dos->create("D:\\RO.DAT", attr::kReadOnly, h), Error::kOk);
  std::uint32_t done = 0;
  EXPECT_EQ(dos->write(h, "abc", 3, done), Error::kOk);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(dos->close(h), dos::Error::kOk);
  // Create adds the archive bit by itself; only read-only was asked for.
  EXPECT_EQ(attributesOf("D:\\RO.DAT"), attr::kReadOnly | attr::kArchive);
}

TEST_F(DosFiles, AttributesWithoutExtendedAttributes) {
  write("Plain.txt", "");
  mkdir("Dir");
  // With nothing stored, the attributes come from the kind of host entry: archive for a file,
  // directory for a directory.
  EXPECT_EQ(attributesOf("D:\\PLAIN.TXT"), attr::kArchive);
  EXPECT_EQ(attributesOf("D:\\DIR"), attr::kDirectory);
  std::uint8_t a = 0;
  EXPECT_EQ(dos->getAttributes("D:\\NONE.TXT", a), Error::kFileNotFound);
  EXPECT_EQ(dos->getAttributes("D:\\NODIR\\NONE.TXT", a), Error::kPathNotFound);
  EXPECT_EQ(dos->setAttributes("D:\\NONE.TXT", 0), Error::kFileNotFound);
  // The volume and directory bits can't be put on a plain file.
  EXPECT_EQ(dos->setAttributes("D:\\PLAIN.TXT", attr::kVolume), Error::kAccessDenied);
  EXPECT_EQ(dos->setAttributes("D:\\PLAIN.TXT", attr::kDirectory), Error::kAccessDenied);
  // Archive alone is the default and needs no extended attribute.
  EXPECT_EQ(dos->setAttributes("D:\\PLAIN.TXT", attr::kArchive), Error::kOk);
  EXPECT_EQ(xattr("Plain.txt"), "(none)");
}

TEST_F(DosFiles, HiddenSystemAndArchiveAreWrittenAsHexText) {
  write("F.txt", "");
  if (!xattrsWork()) GTEST_SKIP() << "the temporary file system keeps no user attributes";
  struct Case {
    std::uint8_t set;
    const char* text;
    std::uint8_t got;
  };
  // The text is the attribute byte in hex: hidden 0x2 plus archive 0x20 gives "0x22". Read-only is
  // absent from it because the mode bits carry it, yet it is read back. The cases share one file,
  // so order counts: archive alone is written as "0x20" here because earlier cases already stored
  // an attribute, while on a fresh file nothing would be stored.
  const Case cases[] = {
      {attr::kHidden | attr::kArchive, "0x22", attr::kHidden | attr::kArchive},
      {attr::kHidden, "0x2", attr::kHidden},
      {attr::kHidden | attr::kSystem, "0x6", attr::kHidden | attr::kSystem},
      {attr::kHidden | attr::kReadOnly, "0x2", attr::kHidden | attr::kReadOnly},
      {0, "0x0", 0},
      {attr::kArchive, "0x20", attr::kArchive},
  };
  for (const Case& c : cases) {
    // Cast to int because a std::uint8_t would be traced as a character.
    SCOPED_TRACE(int(c.set));
    ASSERT_EQ(dos->setAttributes("D:\\F.TXT", c.set), Error::kOk);
    EXPECT_EQ(xattr("F.txt"), c.text);
    EXPECT_EQ(attributesOf("D:\\F.TXT"), c.got);
  }
  // The swap file's case: created hidden and system.
  dos::Handle h = -1;
  ASSERT_EQ(dos->create("D:\\SWAP.$$$", attr::kHidden | attr::kSystem, h), Error::kOk);
  EXPECT_EQ(dos->close(h), dos::Error::kOk);
  EXPECT_EQ(attributesOf("D:\\SWAP.$$$"), attr::kHidden | attr::kSystem | attr::kArchive);
  // Creating over it again gives the new attributes.
  ASSERT_EQ(dos->create("D:\\SWAP.$$$", 0, h), Error::kOk);
  EXPECT_EQ(dos->close(h), dos::Error::kOk);
  EXPECT_EQ(attributesOf("D:\\SWAP.$$$"), attr::kArchive);
  // A hidden directory.
  mkdir("Dir");
  // The directory bit is accepted here because the target really is a directory.
  ASSERT_EQ(dos->setAttributes("D:\\DIR", attr::kHidden | attr::kDirectory), Error::kOk);
  EXPECT_EQ(attributesOf("D:\\DIR"), attr::kHidden | attr::kDirectory);
}

// Builds a value byte by byte, so it can hold NULs, at which a plain C string would end. Taking
// ints lets a table mix characters and numbers.
std::string Blob(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

TEST_F(DosFiles, ReadsTheTextAndBinaryFormsOfOtherWriters) {
  write("F.txt", "");
  if (!xattrsWork()) GTEST_SKIP() << "the temporary file system keeps no user attributes";
  struct Case {
    const char* what;
    std::string value;
    std::uint8_t expected;
  };
  // In the binary forms from version 3 on, numbers are little-endian and the flags start at a
  // multiple of four: offset 8 after an empty text or "ab", offset 12 after "0x26". The attribute
  // word follows four bytes later. Bit 0 of the flags marks it valid, so 0x11 and 0x01 count but
  // 0x10 doesn't. Version 1 has no flags, and its word 0x02 sits directly at offset 8. Values that
  // can't be used fall back to archive.
  const Case cases[] = {
      {"text", "0x22", attr::kHidden | attr::kArchive},
      {"upper-case text", "0X6", attr::kHidden | attr::kSystem},
      {"text with NUL", std::string("0x2\0", 4), attr::kHidden},
      {"text, directory bit ignored", "0x12", attr::kHidden},
      {"unreadable", "junk", attr::kArchive},
      // Binary form, version 5: empty text, version, level, flags, attribute word.
      {"binary v5",
       Blob({0, 0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}),
       attr::kHidden | attr::kArchive},
      // Version 4, attribute word not marked valid: the default.
      {"binary v4 invalid", Blob({0, 0, 4, 0, 4, 0, 0, 0, 0x10, 0, 0, 0, 0x06, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0,    0, 0, 0}),
       attr::kArchive},
      // Version 3 after a text part "0x" form: read as text, as its writer meant.
      {"binary v3 with text",
       Blob({'0', 'x', '2', '6', 0, 0, 3, 0, 3, 0, 0, 0, 0x11, 0, 0, 0, 0x26, 0, 0, 0}),
       attr::kHidden | attr::kSystem | attr::kArchive},
      // Version 3 with a text part that is not hex: the binary word counts.
      {"binary v3 other text",
       Blob({'a', 'b', 0, 0, 3, 0, 3, 0, 0x01, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
       attr::kSystem},
      {"binary v1", Blob({0, 0, 1, 0, 1, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}), attr::kHidden},
      {"binary truncated", Blob({0, 0, 3, 0, 3, 0, 0, 0, 0x01, 0}), attr::kArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stops on failure, since the file would otherwise still carry the previous case's value.
    ASSERT_TRUE(setXattr("F.txt", c.value));
    EXPECT_EQ(attributesOf("D:\\F.TXT"), c.expected);
  }
}

TEST_F(DosFiles, HiddenSurvivesMakingAFileReadOnlyAndBack) {
  write("F.txt", "");
  if (!xattrsWork()) GTEST_SKIP() << "the temporary file system keeps no user attributes";
  // A read-only file's user attribute can only be changed while it is writable.
  ASSERT_EQ(dos->setAttributes("D:\\F.TXT", attr::kReadOnly | attr::kHidden), Error::kOk);
  // The file is already 0444 here, so the call has to make it writable, change the stored
  // attribute and take the write bit away again. The checks below cover both the new value and the
  // restored mode.
  ASSERT_EQ(dos->setAttributes("D:\\F.TXT", attr::kReadOnly | attr::kSystem), Error::kOk);
  EXPECT_EQ(attributesOf("D:\\F.TXT"), attr::kReadOnly | attr::kSystem);
  EXPECT_EQ(modeOf("F.txt"), 0444u);
}

TEST_F(DosFiles, EraseRenameAndReplace) {
  write("a.txt", "A");
  write("b.txt", "B");
  mkdir("Sub");
  EXPECT_EQ(dos->erase("D:\\NONE.TXT"), Error::kFileNotFound);
  EXPECT_EQ(dos->erase("D:\\SUB"), Error::kAccessDenied);

  EXPECT_EQ(dos->rename("D:\\A.TXT", "D:\\B.TXT"), Error::kAccessDenied);  // no overwrite
  EXPECT_EQ(read("b.txt"), "B");
  EXPECT_EQ(dos->rename("D:\\NONE.TXT", "D:\\C.TXT"), Error::kFileNotFound);
  EXPECT_EQ(dos->rename("D:\\A.TXT", "D:\\SUB\\C.TXT"), Error::kOk);  // moves within a drive
  EXPECT_EQ(read("Sub/C.TXT"), "A");
  // Both names resolve to one file, so this isn't refused as an overwrite.
  EXPECT_EQ(dos->rename("D:\\B.TXT", "d:\\b.txt"), Error::kOk);  // the same file
  EXPECT_EQ(read("b.txt"), "B");

  // Unlike rename, replace may overwrite an existing target, and the source name is gone
  // afterwards.
  EXPECT_EQ(dos->replace("D:\\SUB\\C.TXT", "D:\\B.TXT"), Error::kOk);
  EXPECT_EQ(read("b.txt"), "A");
  EXPECT_FALSE(exists("Sub/C.TXT"));
  EXPECT_EQ(dos->replace("D:\\B.TXT", "D:\\NEW.TXT"), Error::kOk);  // no target yet
  EXPECT_EQ(read("NEW.TXT"), "A");
  // A directory can't be replaced by a file. NEW.TXT must survive the refusal, as the next step
  // erases it.
  EXPECT_EQ(dos->replace("D:\\NEW.TXT", "D:\\SUB"), Error::kAccessDenied);
  EXPECT_EQ(dos->erase("D:\\NEW.TXT"), Error::kOk);
  EXPECT_FALSE(exists("NEW.TXT"));
}

TEST_F(DosFiles, InjectedFaultsFailTheirOperation) {
  write("a.txt", "A");
  int closes = 0;
  // The hook is asked about each operation by kind; any result but kOk becomes that operation's
  // error.
  dos->fault = [&](dos::FaultOp op) {
    if (op == dos::FaultOp::kClose) ++closes;
    return op == dos::FaultOp::kWrite || op == dos::FaultOp::kClose ? Error::kDiskFull : Error::kOk;
  };
  dos::Handle h = -1;
  ASSERT_EQ(dos->open("D:\\A.TXT", dos::OpenMode::kReadWrite, h), Error::kOk);
  // Starts at 7 so that the 0 below shows a failed write resets the count.
  std::uint32_t done = 7;
  EXPECT_EQ(dos->write(h, "x", 1, done), Error::kDiskFull);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(dos->close(h), Error::kDiskFull);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(::fcntl(h, F_GETFD), -1);  // the descriptor was given back all the same
  EXPECT_EQ(read("a.txt"), "A");

  const dos::FaultOp ops[] = {dos::FaultOp::kCreate, dos::FaultOp::kOpen,
                              dos::FaultOp::kRead,   dos::FaultOp::kErase,
                              dos::FaultOp::kRename, dos::FaultOp::kSetAttributes};
  // Each pass makes one kind of operation fail and runs the whole round, which shows that the
  // fault hits its own operation and leaves the others working.
  for (dos::FaultOp failing : ops) {
    dos->fault = [failing](dos::FaultOp op) {
      return op == failing ? Error::kWriteFault : Error::kOk;
    };
    dos::Handle g = -1;
    Error created = dos->create("D:\\NEW.TXT", 0, g);
    if (g >= 0) {
      EXPECT_EQ(dos->close(g), dos::Error::kOk);
    }
    // After a successful create, g still holds a number already closed. A failed open must set it
    // back to -1, or the close below would be tried on a dead handle.
    Error opened = dos->open("D:\\A.TXT", dos::OpenMode::kRead, g);
    char byte = 0;
    // Without an open file there is nothing to read, so the result counts as kOk and matches the
    // expectation for the kOpen pass.
    Error readResult = opened == Error::kOk ? dos->read(g, &byte, 1, done) : Error::kOk;
    if (g >= 0) {
      EXPECT_EQ(dos->close(g), dos::Error::kOk);
    }
    Error attributes = dos->setAttributes("D:\\A.TXT", attr::kArchive);
    Error renamed = dos->rename("D:\\A.TXT", "D:\\A2.TXT");
    // Moves the file back, because the next pass needs A.TXT again.
    if (renamed == Error::kOk) {
      EXPECT_EQ(dos->rename("D:\\A2.TXT", "D:\\A.TXT"), dos::Error::kOk);
    }
    Error erased = dos->erase("D:\\NEW.TXT");
    EXPECT_EQ(created, failing == dos::FaultOp::kCreate ? Error::kWriteFault : Error::kOk);
    EXPECT_EQ(opened, failing == dos::FaultOp::kOpen ? Error::kWriteFault : Error::kOk);
    EXPECT_EQ(readResult, failing == dos::FaultOp::kRead ? Error::kWriteFault : Error::kOk);
    EXPECT_EQ(attributes,
              failing == dos::FaultOp::kSetAttributes ? Error::kWriteFault : Error::kOk);
    EXPECT_EQ(renamed, failing == dos::FaultOp::kRename ? Error::kWriteFault : Error::kOk);
    // When create was made to fail, NEW.TXT never existed, so erase reports a missing file.
    Error expectErase = failing == dos::FaultOp::kErase    ? Error::kWriteFault
                        : failing == dos::FaultOp::kCreate ? Error::kFileNotFound
                                                           : Error::kOk;
    EXPECT_EQ(erased, expectErase);
    // Cleared first so that the clean-up can succeed after the kErase pass, which leaves NEW.TXT
    // behind.
    dos->fault = nullptr;
    // Not there when its create was made to fail.
    dos::BestEffort(dos->erase("D:\\NEW.TXT"));
  }
}

struct Record {
  char bytes[8];
};

TEST_F(DosFiles, RecordFilesCountWholeRecords) {
  // Records are addressed by index from 0. With 8-byte records, record 1 is bytes 8 to 15, the
  // "bbbbbbbb" read back below.
  dos::RecordFile file(*dos, sizeof(Record));
  ASSERT_EQ(file.createNew("D:\\R.DAT"), Error::kOk);
  EXPECT_TRUE(file.isOpen());
  Record r{};
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::memset(r.bytes, 'a' + static_cast<int>(i), sizeof r.bytes);
    ASSERT_EQ(file.write(i, &r), Error::kOk);
  }
  std::uint32_t count = 0;
  ASSERT_EQ(file.records(count), Error::kOk);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(file.read(1, &r), Error::kOk);
  EXPECT_EQ(std::string(r.bytes, 8), "bbbbbbbb");
  // Three records have indexes 0 to 2, so index 3 is the first one past the end.
  EXPECT_EQ(file.read(3, &r), Error::kReadFault);  // past the end
  EXPECT_EQ(file.close(), Error::kOk);
  EXPECT_FALSE(file.isOpen());

  // A torn last record is not a record.
  write("R.DAT", read("R.DAT") + "xyz");
  ASSERT_EQ(file.openExisting("D:\\R.DAT"), Error::kOk);
  ASSERT_EQ(file.records(count), Error::kOk);
  // 24 bytes plus "xyz" make 27, and 27 / 8 is 3 whole records with 3 bytes over. Reading index 3
  // finds only those 3 bytes and fails.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(file.read(3, &r), Error::kReadFault);
  EXPECT_EQ(file.close(), dos::Error::kOk);
  EXPECT_EQ(file.openExisting("D:\\NONE.DAT"), Error::kFileNotFound);
  // The failed open left no file behind the object, so even index 0 is refused.
  EXPECT_EQ(file.read(0, &r), Error::kInvalidHandle);
}

TEST_F(DosFiles, RecordWriteThatStopsShortIsDiskFull) {
  // A file size limit makes the host write stop part way.
  dos::RecordFile file(*dos, 1000);
  ASSERT_EQ(file.createNew("D:\\R.DAT"), Error::kOk);
  std::string record(1000, 'r');
  ASSERT_EQ(file.write(0, record.data()), Error::kOk);
  // The limit can't be raised again without privilege, so a child takes it on and the test process
  // keeps its own. The child inherits the open file.
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Record 1 would fill bytes 1000 to 1999, so only its first 500 bytes fit below 1500. SIGXFSZ
    // is ignored above because by default it would kill the child before the write could report
    // anything.
    struct rlimit limit {
      1500, 1500
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Leaves at once, so the child doesn't run the fixture's teardown or the rest of the test
    // program. The exit status carries the verdict to the parent.
    _exit(file.write(1, record.data()) == Error::kDiskFull ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal fails the test too, not just one that exits with 1.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
