// The text-mode INT 10h services and the display they feed, run on a bare
// Registers + Memory pair as a program's calls would reach them.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "dospc/bios/bios_data.hpp"
#include "dospc/bios/video_bios.hpp"

namespace dospc {
namespace {

class VideoBiosTest : public ::testing::Test {
 protected:
  void SetUp() override { video.reset(); }

  void call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    video.int10(r);
  }
  void print(const std::string& text) {
    for (char c : text) video.teletype(static_cast<std::uint8_t>(c));
  }
  // The characters of a row (0-based) of page 0 in mode 3.
  std::string row(int n, int length = 80) {
    std::string out;
    for (int c = 0; c < length; ++c)
      out.push_back(static_cast<char>(memory->read8(0xB8000 + (n * 80 + c) * 2)));
    return out;
  }
  std::uint8_t attrAt(int n, int c) { return memory->read8(0xB8000 + (n * 80 + c) * 2 + 1); }
  std::pair<int, int> cursor() {
    call(0x0300);
    return {r.dh(), r.dl()};
  }

  std::unique_ptr<Memory> memory = std::make_unique<Memory>();
  VideoBios video{*memory};
  Registers r;
};

TEST_F(VideoBiosTest, TeletypeObeysControlCodesAndScrollsAtTheBottom) {
  print("ab\bC\rX\n");
  EXPECT_EQ(row(0, 3), "XC ");
  EXPECT_EQ(cursor(), (std::pair<int, int>{1, 1}));  // LF keeps the column
  print("\r");
  print(std::string(80, 'w'));  // a full row wraps to the next
  EXPECT_EQ(cursor(), (std::pair<int, int>{2, 0}));
  print("\a");
  EXPECT_EQ(video.takeBells(), 1);
  EXPECT_EQ(row(2, 1), " ");  // the bell writes nothing
  // Row 24 full, then a line feed: everything moves up one, the new row blank
  // in the attribute of the cell the cursor stood on.
  memory->write8(0xB8000 + (24 * 80 + 4) * 2 + 1, 0x1E);
  call(0x0200, 0, 0, 24 << 8);
  print("last\n");
  EXPECT_EQ(row(0, 3), "www");  // "XC" scrolled off
  EXPECT_EQ(row(23, 4), "last");
  EXPECT_EQ(row(24, 1), " ");
  EXPECT_EQ(attrAt(24, 0), 0x1E);
  EXPECT_EQ(cursor(), (std::pair<int, int>{24, 4}));
}

TEST_F(VideoBiosTest, ScrollsAWindowUpAndDownAndClearsWithZeroLines) {
  for (int n = 0; n < 5; ++n) {
    call(0x0200, 0, 0, static_cast<std::uint16_t>(n << 8));
    print(std::string(10, static_cast<char>('0' + n)));
  }
  call(0x0601, 0x4F00, 0x0102, 0x0305);  // rows 1-3, columns 2-5, up one
  EXPECT_EQ(row(1, 8), "11222211");
  EXPECT_EQ(row(2, 8), "22333322");
  EXPECT_EQ(row(3, 8), "33    33");
  EXPECT_EQ(attrAt(3, 2), 0x4F);
  EXPECT_EQ(attrAt(3, 6), 0x07);         // outside the window
  call(0x0702, 0x1700, 0x0000, 0x0409);  // rows 0-4, columns 0-9, down two
  EXPECT_EQ(row(0, 4), "    ");
  EXPECT_EQ(row(2, 4), "0000");
  EXPECT_EQ(row(4, 4), "2233");
  call(0x0600, 0x7000, 0x0000, 0xFFFF);  // a corner past the screen: clamped
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(attrAt(24, 79), 0x70);
}

// What leaves the top of the displayed screen is handed on, oldest first, for
// the terminal's scrollback: teletype's scroll and a program's scroll of the
// whole screen; a window's scroll, a clear and a page not shown are not.
TEST_F(VideoBiosTest, RowsScrolledOffTheShownScreenAreHandedOn) {
  print("first\r\n");
  call(0x0200, 0, 0, 24 << 8);
  print("bottom\r\nnext\r\n");
  std::deque<std::string> gone = video.takeScrolledOff();
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0], "first" + std::string(75, ' '));
  EXPECT_EQ(gone[1].substr(0, 1), " ");
  EXPECT_TRUE(video.takeScrolledOff().empty());  // taken once

  call(0x0200, 0, 0, 0);
  print("top");
  call(0x0602, 0x0700, 0x0000, 0x184F);  // the whole screen up two
  gone = video.takeScrolledOff();
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].substr(0, 3), "top");
  call(0x0601, 0x0700, 0x0000, 0x1827);  // half the width: a window
  call(0x0600, 0x0700, 0x0000, 0x184F);  // a clear
  EXPECT_TRUE(video.takeScrolledOff().empty());
  // Page 1 shown: its scroll is seen, page 0's (a string written there) not.
  call(0x0501);
  call(0x0200, 0x0100, 0, 24 << 8);
  print("one\n");
  EXPECT_EQ(video.takeScrolledOff().size(), 1u);
  memory->write8(0xB8000, 'Q');
  memory->write8(0x50000, '\n');
  r.es = 0x5000;
  r.bp = 0;
  call(0x1301, 0x0007, 1, 24 << 8);
  EXPECT_TRUE(video.takeScrolledOff().empty());
  EXPECT_EQ(row(0, 1), " ");  // page 0 did scroll its "Q" away
}

TEST_F(VideoBiosTest, WritesCharactersAndStringsWhereAsked) {
  call(0x0200, 0, 0, 0x0203);
  call(0x0941, 0x001F, 3);  // three 'A' in 1Fh, cursor unmoved
  call(0x0A42, 0x00FF, 1);  // a 'B' over the first, attribute kept
  EXPECT_EQ(row(2, 7), "   BAA ");
  EXPECT_EQ(attrAt(2, 3), 0x1F);
  EXPECT_EQ(cursor(), (std::pair<int, int>{2, 3}));
  call(0x0800);
  EXPECT_EQ(r.ax, 0x1F42);

  // AL=1: one attribute for all, cursor moved; AL=3: cells with attributes.
  const char text[] = "Hi";
  memory->writeBlock(Memory::linear(0x2000, 0x10), text, 2);
  r.es = 0x2000;
  r.bp = 0x10;
  call(0x1301, 0x002E, 2, 0x0500);
  EXPECT_EQ(row(5, 2), "Hi");
  EXPECT_EQ(attrAt(5, 1), 0x2E);
  EXPECT_EQ(cursor(), (std::pair<int, int>{5, 2}));
  const std::uint8_t cells[] = {'x', 0x4E, 'y', 0x5A};
  memory->writeBlock(Memory::linear(0x2000, 0x10), cells, 4);
  call(0x1302, 0, 2, 0x0610);
  EXPECT_EQ(row(6, 18).substr(16), "xy");
  EXPECT_EQ(attrAt(6, 17), 0x5A);
  EXPECT_EQ(cursor(), (std::pair<int, int>{5, 2}));  // AL bit 0 clear: not moved
}

TEST_F(VideoBiosTest, ModesPagesAndTheirDataAreaFields) {
  call(0x0F00);
  EXPECT_EQ(r.ax, 0x5003);
  print("x");
  call(0x0007);  // mode 7: B000h, cleared
  EXPECT_EQ(bda::Get8(*memory, bda::kVideoMode), 7);
  EXPECT_EQ(bda::Get16(*memory, bda::kCrtcPort), 0x3B4);
  EXPECT_EQ(memory->read16(0xB0000), 0x0720);
  call(0x0001);  // 40 columns
  EXPECT_EQ(bda::Get16(*memory, bda::kColumns), 40);
  call(0x0200, 0, 0, 0x0027);
  print("ab");  // column 39, then the next row
  EXPECT_EQ(cursor(), (std::pair<int, int>{1, 1}));
  call(0x0083);  // bit 7: mode 3 without clearing
  EXPECT_EQ(bda::Get8(*memory, bda::kVideoMode), 3);
  EXPECT_EQ(memory->read8(0xB8000 + 39 * 2), 'a');

  // Page 1: its own cursor, its own memory, shown once selected.
  call(0x0200, 0x0100, 0, 0x0102);
  call(0x0E50, 0x0100);  // teletype goes to the active page, page 0
  call(0x0501);
  EXPECT_EQ(bda::Get16(*memory, bda::kPageStart), 0x1000);
  call(0x0E51);
  EXPECT_EQ(memory->read8(0xB9000 + (80 + 2) * 2), 'Q');
  VideoMemory shown;
  video.showOn(shown);
  EXPECT_EQ(shown.at(2, 3).ch, 'Q');
  EXPECT_EQ(shown.cursorRow, 2);
  EXPECT_EQ(shown.cursorCol, 4);
}

// Each font load on each scan line count: the rows and height in the data
// area and in 1130h's answer, the regen size and the pages it leaves.
TEST_F(VideoBiosTest, FontLoadsSetTheRowsTheDataAreaAndThePages) {
  struct Case {
    int scanLinesCode;  // AH=12h BL=30h AL
    std::uint16_t load;
    int rows, height, pageSize, pages;
  };
  const Case cases[] = {
      {2, 0x1112, 50, 8, 80 * 50 * 2 + 256, 3},  {1, 0x1112, 43, 8, 80 * 43 * 2 + 256, 4},
      {2, 0x1111, 28, 14, 80 * 28 * 2 + 256, 6}, {1, 0x1111, 25, 14, 80 * 25 * 2 + 256, 7},
      {2, 0x1114, 25, 16, 80 * 25 * 2 + 256, 7}, {0, 0x1112, 25, 8, 80 * 25 * 2 + 256, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scan lines " << c.scanLinesCode << ", " << std::hex << c.load);
    call(static_cast<std::uint16_t>(0x1200 | c.scanLinesCode), 0x0030);
    EXPECT_EQ(r.al(), 0x12);  // supported
    call(0x0003);
    EXPECT_EQ(bda::Get8(*memory, bda::kRowsLess1), 24);  // a mode set is 25 rows
    call(c.load);
    EXPECT_EQ(bda::Get8(*memory, bda::kRowsLess1), c.rows - 1);
    EXPECT_EQ(bda::Get16(*memory, bda::kCharHeight), c.height);
    EXPECT_EQ(bda::Get16(*memory, bda::kPageSize), c.pageSize);
    call(0x1130, 0x0000);
    EXPECT_EQ(r.cx, c.height);
    EXPECT_EQ(r.dl(), c.rows - 1);
    // 1Bh's state says the same.
    r.es = 0x0500;
    r.di = 0x0010;
    call(0x1B00, 0x0000);
    EXPECT_EQ(r.al(), 0x1B);
    constexpr std::uint32_t kState = 0x5010;
    EXPECT_EQ(memory->read8(kState + 0x22), c.rows);
    EXPECT_EQ(memory->read16(kState + 0x23), c.height);
    EXPECT_EQ(memory->read16(kState + 0x07), c.pageSize);
    EXPECT_EQ(memory->read8(kState + 0x29), c.pages);
    EXPECT_EQ(memory->read8(kState + 0x2A), c.scanLinesCode);
    // The last page that fits is selected and shown at its place; the next
    // one is refused.
    call(static_cast<std::uint16_t>(0x0500 | (c.pages - 1)));
    EXPECT_EQ(bda::Get8(*memory, bda::kActivePage), c.pages - 1);
    EXPECT_EQ(bda::Get16(*memory, bda::kPageStart), (c.pages - 1) * c.pageSize);
    call(static_cast<std::uint16_t>(0x0500 | c.pages));
    EXPECT_EQ(bda::Get8(*memory, bda::kActivePage), c.pages - 1);
    call(0x0500);
  }
  // The scan lines chosen count from the next mode set, not for this one.
  call(0x1201, 0x0030);
  call(0x0003);
  call(0x1202, 0x0030);
  call(0x1112);
  EXPECT_EQ(bda::Get8(*memory, bda::kRowsLess1), 42);
  call(0x0003);
  call(0x1112);
  EXPECT_EQ(bda::Get8(*memory, bda::kRowsLess1), 49);
  // 1130h's tables: the ROM fonts' and, for BH 0 and 1, the vectors'.
  memory->write16(0x1F * 4, 0x1234);
  memory->write16(0x1F * 4 + 2, 0x5678);
  call(0x1130, 0x0000);
  EXPECT_EQ(r.es, 0x5678);
  EXPECT_EQ(r.bp, 0x1234);
  call(0x1130, 0x0600);
  EXPECT_EQ(r.es, 0xC000);
  std::uint16_t font16 = r.bp;
  call(0x1130, 0x0300);
  EXPECT_NE(r.bp, font16);
}

// On a 50-row screen the cursor, teletype, scrolling and the display reach
// row 49; a mode set brings 25 rows back.
TEST_F(VideoBiosTest, FiftyRowsForTheCursorScrollingAndTheDisplay) {
  call(0x1112);
  call(0x0200, 0, 0, 45 << 8);
  EXPECT_EQ(cursor(), (std::pair<int, int>{45, 0}));
  call(0x0200, 0, 0, 60 << 8);  // beyond the last row: the last row
  EXPECT_EQ(cursor(), (std::pair<int, int>{49, 0}));
  call(0x0200, 0, 0, 0);
  print("top");
  call(0x0200, 0, 0, 49 << 8);
  print("bottom\r\n");  // scrolls at row 49, not 24
  EXPECT_EQ(cursor(), (std::pair<int, int>{49, 0}));
  EXPECT_EQ(row(48, 6), "bottom");
  EXPECT_EQ(row(0, 3), "   ");           // "top" scrolled off
  call(0x0600, 0x1E00, 0x2800, 0x314F);  // clear rows 40-49
  EXPECT_EQ(row(48, 6), "      ");
  EXPECT_EQ(attrAt(49, 79), 0x1E);
  call(0x0200, 0, 0, 47 << 8);
  call(0x0958, 0x0007, 300);  // cells run on to the end of the page, not row 24
  EXPECT_EQ(row(49, 80), std::string(80, 'X'));
  VideoMemory shown;
  video.showOn(shown);
  EXPECT_EQ(shown.rows, 50);
  EXPECT_EQ(shown.at(50, 1).ch, 'X');
  EXPECT_EQ(shown.cursorRow, 48);
  call(0x0003);
  video.showOn(shown);
  EXPECT_EQ(shown.rows, 25);
  EXPECT_EQ(bda::Get16(*memory, bda::kPageSize), 0x1000);
  call(0x0200, 0, 0, 45 << 8);
  EXPECT_EQ(cursor(), (std::pair<int, int>{24, 0}));
  // Mode 7 has the memory for 50 rows at B000h as well.
  call(0x0007);
  call(0x1112);
  memory->write16(0xB0000 + (49 * 80 + 79) * 2, 0x0759);
  video.showOn(shown);
  EXPECT_EQ(shown.rows, 50);
  EXPECT_EQ(shown.at(50, 80).ch, 'Y');
  EXPECT_EQ(shown.at(1, 1).ch, ' ');
}

TEST_F(VideoBiosTest, AGraphicsModeIsRecordedAndChangesNothing) {
  EXPECT_FALSE(video.wroteSomething());
  call(0x0013);
  EXPECT_TRUE(video.graphicsRequested());
  EXPECT_EQ(bda::Get8(*memory, bda::kVideoMode), 3);
  EXPECT_FALSE(video.wroteSomething());
  memory->write8(0xB8000 + 3998, 'z');  // a direct write counts as writing
  EXPECT_TRUE(video.wroteSomething());
}

TEST_F(VideoBiosTest, TheDisplayFollowsTheControllerAndBlinkSetting) {
  memory->write16(0xB8000, 0x9F41);  // 'A', bit 7 set
  VideoMemory shown;
  video.showOn(shown);
  // The attribute as it is; bit 7 means blink until 1003h asks for intensity.
  EXPECT_EQ(shown.at(1, 1), (Cell{'A', 0x9F}));
  EXPECT_TRUE(shown.blink);
  call(0x1003, 0x0000);
  video.showOn(shown);
  EXPECT_EQ(shown.at(1, 1), (Cell{'A', 0x9F}));
  EXPECT_FALSE(shown.blink);
  call(0x1003, 0x0001);
  video.showOn(shown);
  EXPECT_TRUE(shown.blink);
  EXPECT_TRUE(shown.cursorVisible);

  // The cursor programmed through the ports: location 0x0105 = row 3, col 26.
  for (auto [index, value] : {std::pair{0x0E, 0x01}, {0x0F, 0x05}}) {
    video.portOut(0x3D4, static_cast<std::uint8_t>(index));
    video.portOut(0x3D5, static_cast<std::uint8_t>(value));
  }
  video.showOn(shown);
  EXPECT_EQ(shown.cursorRow, 4);
  EXPECT_EQ(shown.cursorCol, 22);
  video.portOut(0x3D4, 0x0E);
  EXPECT_EQ(video.portIn(0x3D5), 0x01);
  call(0x0100, 0, 0x2000);  // start line bit 5: no cursor
  video.showOn(shown);
  EXPECT_FALSE(shown.cursorVisible);
  call(0x0100, 0, 0x0607);
  video.showOn(shown);
  EXPECT_TRUE(shown.cursorVisible);

  // A retrace wait loop in both directions ends.
  bool sawRetrace = false, sawNoRetrace = false;
  for (int i = 0; i < 16; ++i) (video.portIn(0x3DA) & 0x08 ? sawRetrace : sawNoRetrace) = true;
  EXPECT_TRUE(sawRetrace && sawNoRetrace);
}

}  // namespace
}  // namespace dospc
