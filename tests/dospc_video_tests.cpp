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
  EXPECT_EQ(shown.at(1, 1), (Cell{'A', 0x1F}));  // blinking: steady on dark blue
  call(0x1003, 0x0000);                          // intensity instead of blink
  video.showOn(shown);
  EXPECT_EQ(shown.at(1, 1), (Cell{'A', 0x9F}));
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
