// INT 21h console input and output with Ctrl+C, and the information services.
#include "support/dos_kernel_fixture.hpp"

namespace {

using Console = DosKernelTest;

TEST_F(Console, OutputAndKeys) {
  put(0x400, "Hi$there");
  EXPECT_EQ(call(0x0900, 0, 0, 0x400).al(), '$');
  call(0x0200, 0, 0, '!');
  EXPECT_EQ(console.output, "Hi!");

  console.type("a");
  console.keys.push_back(0x3B00);  // F1: 0, then its scan code
  console.type("b");
  EXPECT_EQ(call(0x0100).al(), 'a');  // echoed
  EXPECT_EQ(call(0x0800).al(), 0);
  EXPECT_EQ(call(0x0800).al(), 0x3B);
  EXPECT_EQ(call(0x0700).al(), 'b');  // neither echoed
  EXPECT_EQ(console.output, "Hi!a");

  // Direct console I/O: no key waiting sets ZF and does not wait.
  dospc::Registers r = call(0x06FF, 0, 0, 0xFF);
  EXPECT_TRUE(r.zero());
  EXPECT_EQ(call(0x0B00).al(), 0x00);
  console.type("k");
  EXPECT_EQ(call(0x0B00).al(), 0xFF);
  r = call(0x0600, 0, 0, 0xFF);
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.al(), 'k');
  // 0Ch empties the type-ahead, then reads.
  console.type("old");
  r = call(0x0C06, 0, 0, 0xFF);
  EXPECT_TRUE(r.zero());
  EXPECT_TRUE(console.keys.empty());
}

TEST_F(Console, BufferedLineAndReadingCon) {
  console.type("abx\bc\rline two\r");
  memory->write8(dospc::Memory::linear(kData, 0x500), 10);
  call(0x0A00, 0, 0, 0x500);
  EXPECT_EQ(memory->read8(dospc::Memory::linear(kData, 0x501)), 3);
  EXPECT_EQ(get(0x502, 4), "abc\r");
  // Reading handle 0 takes a whole line with CR LF, then gives it in pieces.
  EXPECT_EQ(readFrom(0, 4), "line");
  EXPECT_EQ(readFrom(0, 40), " two\r\n");
  EXPECT_EQ(console.output, "abx\b \bc\rline two\r\n");

  // A full buffer takes only Enter: the rest rings the bell.
  console.output.clear();
  console.type("12345\r");
  memory->write8(dospc::Memory::linear(kData, 0x500), 3);
  call(0x0A00, 0, 0, 0x500);
  EXPECT_EQ(get(0x501, 4), std::string("\x02"
                                       "12\r",
                                       4));
  EXPECT_EQ(console.output, "12\a\a\a\r");
}

TEST_F(Console, CtrlCAsksForInt23AndDoesNothingElse) {
  // Reported by the console at a checking call: the call does nothing.
  console.breakPending = true;
  console.type("y");
  dospc::Registers r = call(0x0100);
  EXPECT_TRUE(kernel->takeBreakRequest());
  EXPECT_FALSE(kernel->takeBreakRequest());  // once
  EXPECT_EQ(r.ax, 0x0100);
  EXPECT_EQ(console.output, "^C\r\n");
  EXPECT_EQ(call(0x0100).al(), 'y');  // made again after INT 23h: it works

  // Ctrl+C typed as a key at input with a check; direct input just takes it.
  console.type("\x03");
  r = call(0x0800);
  EXPECT_TRUE(kernel->takeBreakRequest());
  EXPECT_EQ(r.ax, 0x0800);
  console.type("\x03");
  EXPECT_EQ(call(0x0700).al(), 0x03);
  EXPECT_FALSE(kernel->takeBreakRequest());

  // In the middle of a line, and at writing to CON.
  console.type("ab\x03");
  memory->write8(dospc::Memory::linear(kData, 0x500), 10);
  call(0x0A00, 0, 0, 0x500);
  EXPECT_TRUE(kernel->takeBreakRequest());
  console.output.clear();
  console.breakPending = true;
  r = call(0x4000, 1, 3, 0x800);
  EXPECT_TRUE(kernel->takeBreakRequest());
  EXPECT_EQ(console.output, "^C\r\n");
  // Direct console output does not look.
  console.breakPending = true;
  call(0x0600, 0, 0, 'q');
  EXPECT_FALSE(kernel->takeBreakRequest());
}

using Information = DosKernelTest;

TEST_F(Information, DateTimeCountryAndCodePage) {
  LocalTime before = dos->now();
  dospc::Registers date = call(0x2A00);
  EXPECT_GE(date.cx, before.year);
  EXPECT_GE(date.dh(), 1);
  EXPECT_LE(date.dh(), 12);
  EXPECT_LE(date.al(), 6);
  dospc::Registers time = call(0x2C00);
  EXPECT_LE(time.ch(), 23);
  EXPECT_LE(time.dl(), 99);
  // Setting checks the values and changes nothing.
  struct Set {
    std::uint16_t ax, cx, dx;
    std::uint8_t al;
  };
  for (Set s : {Set{0x2B00, 2024, 0x021D, 0x00}, Set{0x2B00, 2023, 0x021D, 0xFF},
                Set{0x2B00, 1979, 0x0101, 0xFF}, Set{0x2B00, 2024, 0x0D01, 0xFF},
                Set{0x2D00, 0x173B, 0x3B63, 0x00}, Set{0x2D00, 0x1800, 0, 0xFF},
                Set{0x2D00, 0x0000, 0x3C00, 0xFF}}) {
    EXPECT_EQ(call(s.ax, 0, s.cx, s.dx).al(), s.al) << std::hex << s.ax << " " << s.cx;
  }
  EXPECT_GE(call(0x2A00).cx, before.year);

  process.caseMapSegment = 0xF000;
  process.caseMapOffset = 0x1234;
  dospc::Registers r = call(0x3800, 0, 0, 0x500);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(r.bx, 1);
  std::string info = get(0x500, 34);
  EXPECT_EQ(info.substr(0, 3), std::string("\0\0$", 3));  // month-day-year, dollars
  EXPECT_EQ(info[0x07], ',');
  EXPECT_EQ(info[0x09], '.');
  EXPECT_EQ(info[0x0B], '-');
  EXPECT_EQ(info[0x0D], ':');
  EXPECT_EQ(memory->read16(dospc::Memory::linear(kData, 0x512)), 0x1234);
  EXPECT_EQ(memory->read16(dospc::Memory::linear(kData, 0x514)), 0xF000);
  EXPECT_EQ(call(0x3831, 0, 0, 0x500).ax, 2);  // no other country

  r = call(0x6601);
  EXPECT_EQ(r.bx, 437);
  EXPECT_EQ(r.dx, 437);
  EXPECT_FALSE(call(0x6602, 437).carry());
  EXPECT_TRUE(call(0x6602, 850).carry());

  // Functions that are not these services are left to the caller.
  for (std::uint16_t ax : {0x0000, 0x2500, 0x3000, 0x4800, 0x4C00, 0x1800, 0x5C00, 0x7100}) {
    dospc::Registers other;
    other.ax = ax;
    EXPECT_FALSE(kernel->call(other)) << std::hex << ax;
    EXPECT_EQ(other.ax, ax);
  }
}

}  // namespace
