// The record files' bytes, written down from the file layouts field by field
// (offset, capacity, content) and not from the structs, so a field moved in a
// struct shows here as a wrong byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_record.hpp"
#include "items/menu_item.hpp"
#include "links/link_item.hpp"
#include "platform/dos/typed_record_file.hpp"
#include "support/records.hpp"
#include "support/temp_drive.hpp"

namespace {

using dos::Error;

// A text field as the file holds it: its length byte at `offset`, then its
// characters; a one-byte number is a field with no text.
struct Field {
  std::size_t offset;
  std::string text;
  bool isText = true;
};

Field Byte(std::size_t offset, std::uint8_t value) {
  return {offset, std::string(1, static_cast<char>(value)), false};
}

std::string Golden(std::size_t size, const std::vector<Field>& fields) {
  std::string bytes(size, '\0');
  for (const Field& field : fields) {
    std::size_t at = field.offset;
    if (field.isText) bytes[at++] = static_cast<char>(field.text.size());
    bytes.replace(at, field.text.size(), field.text);
  }
  return bytes;
}

// Every field differs from its neighbours of the same capacity in content and
// length.
const std::string kItemGolden = Golden(141, {{0, "EDITOR"},
                                             {9, "ED"},
                                             {18, "ED.EXE"},
                                             {32, "Secret pw"},
                                             {53, "EXE"},
                                             {57, "C:\\TOOLS\\ED"},
                                             {98, "/N FILE.TXT"},
                                             {139, "Y"}});

MenuItem ItemOfGolden() {
  MenuItem item{};
  item.Title.assign("EDITOR");
  item.ProgramName.assign("ED");
  item.ProgramFile.assign("ED.EXE");
  item.Password.assign("Secret pw");
  item.Extension.assign("EXE");
  item.ProgramPath.assign("C:\\TOOLS\\ED");
  item.Parameters.assign("/N FILE.TXT");
  item.PauseOnReturn.assign("Y");
  return item;
}

// The link layout's table of offsets is the one the deleted-record oracle
// of the link tests is built from (support/records.hpp).
static_assert(kLinkLayoutSize == 233);
static_assert(kLinkFieldOffsets == std::array<std::size_t, 8>{0, 13, 26, 67, 108, 134, 150, 231});
const std::string kLinkGolden =
    Golden(kLinkLayoutSize, {{kLinkFieldOffsets[0], "REPORT.DOC"},
                             {kLinkFieldOffsets[1], "WP.EXE"},
                             {kLinkFieldOffsets[2], "C:\\DOCS"},
                             {kLinkFieldOffsets[3], "C:\\APPS\\WP"},
                             {kLinkFieldOffsets[4], "/X"},
                             {kLinkFieldOffsets[5], "pass"},
                             {kLinkFieldOffsets[6], "C:\\APPS\\WP\\WP.EXE"},
                             {kLinkFieldOffsets[7], "Y"}});

LinkItem LinkOfGolden() {
  LinkItem link{};
  link.DocumentName.assign("REPORT.DOC");
  link.ProgramFileName.assign("WP.EXE");
  link.DocumentDirectory.assign("C:\\DOCS");
  link.ProgramDirectory.assign("C:\\APPS\\WP");
  link.ProgramParameters.assign("/X");
  link.LinkPassword.assign("pass");
  link.ProgramFullName.assign("C:\\APPS\\WP\\WP.EXE");
  link.SpaceAfterParameter.assign("Y");
  return link;
}

const std::string kConfigGolden = Golden(
    262, {Byte(0, 15), Byte(1, 7), Byte(2, 79), Byte(3, 23), Byte(4, 3), Byte(5, 4), {6, "N"}});

ConfigRecord ConfigOfGolden() {
  ConfigRecord config{};
  config.FrameColour = 15;
  config.TextColour = 7;
  config.ScrollBarColour = 79;
  config.LeftMargin = 23;
  config.TopMargin = 3;
  config.ColumnCount = 4;
  config.FrameMenuWindow.assign("N");
  return config;
}

class RecordLayout : public TempDrive {
 protected:
  // Writes `record` as record 1 of a new file, behind one record of zeros.
  template <typename Record>
  std::string written(const Record& record) {
    dos::TypedRecordFile<Record> file(*dos);
    Record blank{};
    EXPECT_EQ(file.createNew("D:\\R.DAT"), Error::kOk);
    EXPECT_EQ(file.write(0, &blank), Error::kOk);
    EXPECT_EQ(file.write(1, &record), Error::kOk);
    EXPECT_EQ(file.close(), Error::kOk);
    return read("R.DAT").substr(sizeof(Record));
  }

  // Reads record 1 of a file that holds `golden` twice.
  template <typename Record>
  Record readBack(const std::string& golden) {
    write("G.DAT", golden + golden);
    dos::TypedRecordFile<Record> file(*dos);
    Record record{};
    std::uint32_t count = 0;
    EXPECT_EQ(file.openExisting("D:\\G.DAT"), Error::kOk);
    EXPECT_EQ(file.records(count), Error::kOk);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(file.read(1, &record), Error::kOk);
    return record;
  }
};

TEST_F(RecordLayout, MenuItemFileBytes) {
  EXPECT_EQ(written(ItemOfGolden()), kItemGolden);
  MenuItem item = readBack<MenuItem>(kItemGolden);
  EXPECT_EQ(item.Title.str(), "EDITOR");
  EXPECT_EQ(item.ProgramName.str(), "ED");
  EXPECT_EQ(item.ProgramFile.str(), "ED.EXE");
  EXPECT_EQ(item.Password.str(), "Secret pw");
  EXPECT_EQ(item.Extension.str(), "EXE");
  EXPECT_EQ(item.ProgramPath.str(), "C:\\TOOLS\\ED");
  EXPECT_EQ(item.Parameters.str(), "/N FILE.TXT");
  EXPECT_EQ(item.PauseOnReturn.str(), "Y");
}

TEST_F(RecordLayout, LinkItemFileBytes) {
  EXPECT_EQ(written(LinkOfGolden()), kLinkGolden);
  LinkItem link = readBack<LinkItem>(kLinkGolden);
  EXPECT_EQ(link.DocumentName.str(), "REPORT.DOC");
  EXPECT_EQ(link.ProgramFileName.str(), "WP.EXE");
  EXPECT_EQ(link.DocumentDirectory.str(), "C:\\DOCS");
  EXPECT_EQ(link.ProgramDirectory.str(), "C:\\APPS\\WP");
  EXPECT_EQ(link.ProgramParameters.str(), "/X");
  EXPECT_EQ(link.LinkPassword.str(), "pass");
  EXPECT_EQ(link.ProgramFullName.str(), "C:\\APPS\\WP\\WP.EXE");
  EXPECT_EQ(link.SpaceAfterParameter.str(), "Y");
}

TEST_F(RecordLayout, ConfigRecordFileBytes) {
  EXPECT_EQ(written(ConfigOfGolden()), kConfigGolden);
  ConfigRecord config = readBack<ConfigRecord>(kConfigGolden);
  EXPECT_EQ(config.FrameColour, 15);
  EXPECT_EQ(config.TextColour, 7);
  EXPECT_EQ(config.ScrollBarColour, 79);
  EXPECT_EQ(config.LeftMargin, 23);
  EXPECT_EQ(config.TopMargin, 3);
  EXPECT_EQ(config.ColumnCount, 4);
  EXPECT_EQ(config.FrameMenuWindow.str(), "N");
}

}  // namespace
