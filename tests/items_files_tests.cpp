// Item files: the record's bytes on the disk, damaged and odd files, and
// failures while writing.
#include <filesystem>

#include "items/item_files.hpp"
#include "items_support.hpp"

namespace {

using ItemFilesTest = ItemsFixture;

// ProgramFile is left empty on purpose: WriteItemFile joins it from ProgramName and Extension,
// "WP" and "EXE" giving "WP.EXE".
TEST_F(ItemFilesTest, NewItemIsOneHiddenRecordWithTheJoinedProgramFile) {
  shell->CurrentItem = MenuItem{};
  shell->CurrentItem.Title.assign("GAMES");
  shell->CurrentItem.ProgramName.assign("WP");
  shell->CurrentItem.Extension.assign("EXE");
  ASSERT_EQ(WriteItemFile(*shell), ItemWriteResult::kWritten);

  std::string bytes = readHostFile("GAMES.ZLM");
  ASSERT_EQ(bytes.size(), 141u);
  // Offset 18 holds ProgramFile: the length byte 6, the six characters of WP.EXE, then seven
  // zeros, 14 bytes in all. The explicit size keeps std::string from stopping at the first zero.
  EXPECT_EQ(bytes.substr(18, 14), std::string("\x06WP.EXE\0\0\0\0\0\0\0", 14));
  EXPECT_EQ(bytes.substr(0, 9), std::string("\x05GAMES\0\0\0", 9));
  // The joined name is also stored in CurrentItem, or these two would differ at offset 18.
  EXPECT_EQ(bytes, RecordBytes(shell->CurrentItem));
  if (attributesKept()) {
    EXPECT_EQ(attributesOf("GAMES.ZLM"), dos::attr::kHidden);
  }
  EXPECT_FALSE(hostExists("ZLMITEM.$$$"));
}

// A field is a length byte followed by a fixed block of characters, and assign overwrites just the
// characters it needs. "GAMESXYZ" shortened to "AB" is therefore held as 2, then ABMESXYZ. The
// file name uses the two valid characters, while the record keeps all eight.
TEST_F(ItemFilesTest, BytesPastAFieldsLengthAreWrittenAndReadAsHeld) {
  MenuItem item = MakeItem({"GAMESXYZ", "WP", "EXE", "C:\\LONGPATH", "", "", ""});
  item.Title.assign("AB");  // shortened: the old characters stay behind the length
  item.ProgramPath.assign("C:\\");
  shell->CurrentItem = item;
  ASSERT_EQ(WriteItemFile(*shell), ItemWriteResult::kWritten);
  std::string bytes = readHostFile("AB.ZLM");
  // The literal is split after \x02 because A and B are hex digits and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(bytes.substr(0, 9), std::string("\x02"
                                            "ABMESXYZ",
                                            9));
  EXPECT_EQ(bytes, RecordBytes(item));

  // Cleared first, so the leftover characters compared below can have come from the file alone.
  shell->CurrentItem = MenuItem{};
  dos::KeptAttributes before;
  ASSERT_EQ(ReadItemFile(*shell, "D:\\AB.ZLM", before), ItemReadResult::kRead);
  EXPECT_EQ(shell->CurrentItem.Title.str(), "AB");
  EXPECT_EQ(shell->CurrentItem.ProgramPath.str(), "C:\\");
  EXPECT_EQ(RecordBytes(shell->CurrentItem), bytes);
}

TEST_F(ItemFilesTest, FilesOfEveryLengthAndContent) {
  std::string random(141, '\0');
  // A fixed pattern, the same on each run: 13, 110, 207 and so on. Byte 0 is 13, above Title's
  // capacity of 8, yet the record is accepted and held unchanged.
  for (std::size_t i = 0; i < random.size(); ++i)
    random[i] = static_cast<char>((i * 97 + 13) % 256);
  std::string good = RecordBytes(MakeItem({"OK", "WP", "EXE", "", "", "", ""}));
  struct Case {
    std::string bytes;
    ItemReadResult expected;
  } cases[] = {
      {"", ItemReadResult::kCannotRead},
      {std::string(100, 'A'), ItemReadResult::kCannotRead},
      {good.substr(0, 140), ItemReadResult::kCannotRead},
      {random, ItemReadResult::kRead},
      {good + std::string(159, 'Z'), ItemReadResult::kRead},
  };
  // The limit is 141 bytes: 140 is refused, 141 is read, and of the 300-byte file the first 141
  // count. The sentinel shows that a short read never reaches CurrentItem half done.
  for (const Case& c : cases) {
    putItemFile("X.ZLM", c.bytes);
    MenuItem sentinel = MakeItem({"SENTINEL", "S", "COM", "", "", "", ""});
    shell->CurrentItem = sentinel;
    dos::KeptAttributes before;
    EXPECT_EQ(ReadItemFile(*shell, "D:\\X.ZLM", before), c.expected) << c.bytes.size();
    std::string held = RecordBytes(shell->CurrentItem);
    if (c.expected == ItemReadResult::kRead) {
      EXPECT_EQ(held, c.bytes.substr(0, 141));
    } else {
      EXPECT_EQ(held, RecordBytes(sentinel)) << "a failed read changed the item";
    }
  }
}

// The limit is applied when the text is taken out: a length byte of 200 still gives Title's 8
// characters, so str() cannot run into the next field.
TEST_F(ItemFilesTest, LengthBytesAboveTheCapacityReadAsTheCapacity) {
  MenuItem item = MakeItem({"TITLE123", "PROG", "EXE", "", "", "", ""});
  std::string bytes = RecordBytes(item);
  bytes[0] = static_cast<char>(200);   // Title, capacity 8
  bytes[53] = static_cast<char>(255);  // Extension, capacity 3
  putItemFile("BIG.ZLM", bytes);
  dos::KeptAttributes before;
  ASSERT_EQ(ReadItemFile(*shell, "D:\\BIG.ZLM", before), ItemReadResult::kRead);
  EXPECT_EQ(shell->CurrentItem.Title.str(), "TITLE123");
  EXPECT_EQ(shell->CurrentItem.Extension.str(), "EXE");
  EXPECT_EQ(ItemFileName(shell->CurrentItem.Title.str()), "TITLE123.ZLM");
}

TEST_F(ItemFilesTest, ReadOnlyHiddenFileIsReadAndRewritten) {
  putItem({"LOCKED", "WP", "EXE", "", "", "", ""});
  // Hidden needs extended attributes; the checks that rely on it ask attributesKept().
  dos::BestEffort(
      shell->dos.setAttributes("D:\\LOCKED.ZLM", dos::attr::kReadOnly | dos::attr::kHidden));
  dos::KeptAttributes before;
  ASSERT_EQ(ReadItemFile(*shell, "D:\\LOCKED.ZLM", before), ItemReadResult::kRead);
  EXPECT_EQ(before.noted() & dos::attr::kReadOnly, dos::attr::kReadOnly);
  // Reading takes hidden and read-only off the file and leaves the archive bit; the earlier
  // attributes live on in `before` until putBack().
  EXPECT_EQ(attributesOf("LOCKED.ZLM"), dos::attr::kArchive);

  shell->CurrentItem.ProgramName.assign("VI");
  before.putBack();  // as the callers do
  // The file is read-only again at this point, so the write has to replace it in spite of that.
  ASSERT_EQ(WriteItemFile(*shell), ItemWriteResult::kWritten);
  EXPECT_EQ(readHostFile("LOCKED.ZLM").substr(18, 7), "\x06VI.EXE");
}

TEST_F(ItemFilesTest, MissingFileAndDirectoryNamedLikeAnItem) {
  dos::KeptAttributes before;
  EXPECT_EQ(ReadItemFile(*shell, "D:\\NONE.ZLM", before), ItemReadResult::kNotFound);
  EXPECT_EQ(ReadItemRecord(*shell, "D:\\NONE.ZLM", shell->CurrentItem), ItemReadResult::kNotFound);

  // A directory with an item's name counts as not found when read, and makes a write fail without
  // being removed or replaced.
  std::filesystem::create_directory(hostFile("X.ZLM"));
  EXPECT_EQ(ReadItemFile(*shell, "D:\\X.ZLM", before), ItemReadResult::kNotFound);
  shell->CurrentItem = MakeItem({"X", "WP", "EXE", "", "", "", ""});
  EXPECT_EQ(WriteItemFile(*shell), ItemWriteResult::kCannotCreate);
  EXPECT_TRUE(std::filesystem::is_directory(hostFile("X.ZLM")));
  EXPECT_EQ(attributesOf("X.ZLM") & dos::attr::kDirectory, dos::attr::kDirectory);
}

TEST_F(ItemFilesTest, SavingUnderAnExistingTitleReplacesThatItem) {
  putItem({"GAMES", "OLD", "EXE", "", "", "", ""});
  shell->CurrentItem = MakeItem({"GAMES", "NEW", "COM", "", "", "", ""});
  ASSERT_EQ(WriteItemFile(*shell), ItemWriteResult::kWritten);
  EXPECT_EQ(readHostFile("GAMES.ZLM"), RecordBytes(shell->CurrentItem));
  // Counting the files shows that replacing an item leaves neither a backup nor a work file next
  // to it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(root)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// Each stage of saving fails in turn, up to the final rename. The result is kCannotCreate for all
// four, the old record stays byte for byte, and ZLMITEM.$$$ is cleaned up.
TEST_F(ItemFilesTest, AFailedWriteKeepsTheEarlierItemWhole) {
  for (dos::FaultOp op :
       {dos::FaultOp::kCreate, dos::FaultOp::kWrite, dos::FaultOp::kClose, dos::FaultOp::kRename}) {
    putItem({"GAMES", "OLD", "EXE", "", "", "", ""});
    std::string earlier = readHostFile("GAMES.ZLM");
    shell->dos.fault = [op](dos::FaultOp now) {
      return now == op ? dos::Error::kDiskFull : dos::Error::kOk;
    };
    shell->CurrentItem = MakeItem({"GAMES", "NEW", "EXE", "", "", "", ""});
    EXPECT_EQ(WriteItemFile(*shell), ItemWriteResult::kCannotCreate) << static_cast<int>(op);
    shell->dos.fault = nullptr;
    EXPECT_EQ(readHostFile("GAMES.ZLM"), earlier) << static_cast<int>(op);
    EXPECT_FALSE(hostExists("ZLMITEM.$$$")) << static_cast<int>(op);
  }
}

TEST_F(ItemFilesTest, TitlesThatNameAPathAreRefusedWithoutTouchingTheDisk) {
  // SUB has to exist: otherwise "SUB\A" would fail for want of a directory, and the test would not
  // show that the title itself is refused.
  std::filesystem::create_directory(hostFile("SUB"));
  for (const char* title : {"SUB\\A", "SUB/A", "C:", "D:A", ".", ".."}) {
    shell->CurrentItem = MakeItem({title, "WP", "EXE", "", "", "", ""});
    EXPECT_EQ(WriteItemFile(*shell), ItemWriteResult::kCannotCreate) << title;
  }
  EXPECT_TRUE(std::filesystem::is_empty(hostFile("SUB")));
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(root)) entries += e.exists();
  EXPECT_EQ(entries, 1);  // SUB alone
}

}  // namespace
