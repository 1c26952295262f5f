/*
 * Checks how the stored settings record becomes live shell state and how the editor writes it
 * back. RecordBytes builds an exact image of a ConfigRecord, the fixture places it in
 * ZELMMENU.CFG, and LoadConfiguration or ConfigurationEditor then acts on the shared shell. Editor
 * tests queue their keys and screen captures before the call, because the editor consumes that
 * script while it runs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "config/configuration.hpp"
#include "support/fixtures.hpp"

namespace {
std::string RecordBytes(std::uint8_t frame, std::uint8_t text, std::uint8_t bar, std::uint8_t left,
                        std::uint8_t top, std::uint8_t columns, const std::string& frameText) {
  // Value-initialising the record zeroes the unset text bytes, so equal arguments give equal file
  // images.
  ConfigRecord r{};
  r.FrameColour = frame;
  r.TextColour = text;
  r.ScrollBarColour = bar;
  r.LeftMargin = left;
  r.TopMargin = top;
  r.ColumnCount = columns;
  r.FrameMenuWindow.assign(frameText);
  std::string bytes(sizeof r, '\0');
  std::memcpy(bytes.data(), &r, sizeof r);
  return bytes;
}
}  // namespace

class ConfigTest : public ShellFixture {};

TEST_F(ConfigTest, MissingOrShortFileKeepsTheDefaults) {
  LoadConfiguration(*shell);
  EXPECT_EQ(shell->ListColumns, 3);
  EXPECT_EQ(shell->ListLeft, 23);
  EXPECT_EQ(shell->ListTop, 3);
  // At 100 bytes the file is shorter than the 262-byte record. Had any of it been applied, the
  // column count would read 5 instead of 3.
  writeHostFile("ZELMMENU.CFG", std::string(100, '\x05'));
  LoadConfiguration(*shell);
  EXPECT_EQ(shell->ListColumns, 3);
  EXPECT_EQ(shell->colours.ItemListColours, (PickColours{7, 15, 79, 79, 14, 112}));
  EXPECT_EQ(shell->colours.LinkListColours, (PickColours{7, 15, 79, 79, 7, 112}));
}

TEST_F(ConfigTest, RecordIsAppliedAsStoredExceptTheTopMargin) {
  struct Case {
    std::uint8_t top, expectedTop;
    const char* frameText;
    std::uint8_t expectedFrame;
  } cases[] = {{0, 2, "N", 0}, {1, 2, "n", 31}, {9, 9, "Y", 31}, {200, 200, "", 31}};
  for (const Case& c : cases) {
    // The trailing "extra" shows that a file longer than the record still loads.
    writeHostFile("ZELMMENU.CFG", RecordBytes(31, 112, 14, 200, c.top, 0, c.frameText) + "extra");
    LoadConfiguration(*shell);
    EXPECT_EQ(shell->ListTop, c.expectedTop);
    EXPECT_EQ(shell->ListLeft, 200);  // no range test when loading
    EXPECT_EQ(shell->ListColumns, 0);
    // Text 112, the frame colour and scroll bar 14 land in the first, second and fourth places;
    // the other three equal the defaults.
    EXPECT_EQ(shell->colours.ItemListColours, (PickColours{112, c.expectedFrame, 79, 14, 14, 112}));
  }
}

TEST_F(ConfigTest, AFailedLoadKeepsTheValuesOfTheLastGoodOne) {
  writeHostFile("ZELMMENU.CFG", RecordBytes(1, 2, 3, 4, 5, 6, "Y"));
  LoadConfiguration(*shell);
  writeHostFile("ZELMMENU.CFG", "short");
  LoadConfiguration(*shell);
  // Columns stay 6 and the margin 4; a fallback to the defaults would give 3 and 23.
  EXPECT_EQ(shell->ListColumns, 6);
  EXPECT_EQ(shell->ListLeft, 4);
}

TEST_F(ConfigTest, EditorSavesOneRecordKeepsAttributesAndAppliesIt) {
  writeHostFile("ZELMMENU.CFG", RecordBytes(15, 7, 79, 23, 3, 3, "YES, FRAME"));
  EXPECT_EQ(
      shell->dos.setAttributes("D:\\ZELMMENU.CFG", dos::attr::kReadOnly | dos::attr::kArchive),
      dos::Error::kOk);
  std::string hint;
  // Runs when the editor reaches it in the queue, before any field changes, and joins both hint
  // rows into one string to search.
  console.pushAction([&] { hint = console.rowText(13) + console.rowText(18); });
  // Left margin field: down three fields, type 40; columns: 2; finish with F2.
  console.pushKey(keys::kDown);
  console.pushKey(keys::kDown);
  console.pushKey(keys::kDown);
  console.pushText("40");
  console.pushKey(keys::kDown);
  console.pushKey(keys::kDown);
  console.pushText("2");
  console.pushKey(keys::kF2);
  machine->crt.entryFinishKeys.push_back(keys::kF2);
  ConfigurationEditor(*shell);
  EXPECT_NE(hint.find(" ** Press CTRL ENTER or F2 to FINISH. ESC to ABANDON ** "),
            std::string::npos);
  EXPECT_NE(hint.find("<-- Values = 1 to 40 "), std::string::npos);
  std::string bytes = readHostFile("ZELMMENU.CFG");
  // Six single-byte fields, one length byte and 255 text bytes make 262. The assertion also guards
  // the indexing below.
  ASSERT_EQ(bytes.size(), 262u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 40);
  EXPECT_EQ(static_cast<unsigned char>(bytes[5]), 2);
  // Offset 6 holds the length, 0x0A for ten characters, followed by the text itself.
  EXPECT_EQ(bytes.substr(6, 11), "\x0AYES, FRAME");  // a field left alone keeps its text
  std::uint8_t attributes = 0;
  EXPECT_EQ(shell->dos.getAttributes("D:\\ZELMMENU.CFG", attributes), dos::Error::kOk);
  EXPECT_EQ(attributes & dos::attr::kReadOnly, dos::attr::kReadOnly);
  EXPECT_EQ(shell->ListLeft, 40);
  EXPECT_EQ(shell->ListColumns, 2);
  EXPECT_EQ(shell->windows.count(), 0);
}

TEST_F(ConfigTest, AbandonLeavesAnEmptyNewFileAndTheSettings) {
  console.pushText("99");
  console.pushKey(keys::kEsc);
  ConfigurationEditor(*shell);
  EXPECT_TRUE(hostExists("ZELMMENU.CFG"));
  EXPECT_EQ(readHostFile("ZELMMENU.CFG").size(), 0u);
  EXPECT_EQ(shell->ListColumns, 3);
  // Typing goes straight into the shell's record, so abandoning leaves 99 there although the live
  // settings stay as they were.
  EXPECT_EQ(shell->configRecord.FrameColour, 99);  // as typed, not applied
}

TEST_F(ConfigTest, WriteFailureShowsTheBoxAndKeepsTheFile) {
  writeHostFile("ZELMMENU.CFG", RecordBytes(15, 7, 79, 23, 3, 3, "Y"));
  std::string before = readHostFile("ZELMMENU.CFG");
  // Only creating a file fails; every other operation reports success, so the error can be tied to
  // that step.
  shell->dos.fault = [](dos::FaultOp op) {
    return op == dos::FaultOp::kCreate ? dos::Error::kDiskFull : dos::Error::kOk;
  };
  std::string row;
  console.pushKey(keys::kCtrlEnter);
  // Captures the row while the error box waits; the Enter queued next dismisses it.
  console.pushAction([&] { row = console.rowText(12); });
  console.pushKey(keys::kEnter);
  ConfigurationEditor(*shell);
  EXPECT_NE(row.find(" Error Encountered Writing to Disk! "), std::string::npos);
  EXPECT_EQ(readHostFile("ZELMMENU.CFG"), before);
  EXPECT_EQ(shell->windows.count(), 0);
}
