// INT 21h console input and output with Ctrl+C, and the information services.
#include "support/dos_kernel_fixture.hpp"

namespace {

using Console = DosKernelTest;

TEST_F(Console, OutputAndKeys) {
  put(0x400, "Hi$there");
  EXPECT_EQ(call(0x0900, 0, 0, 0x400).al(), '$');
  call(0x0200, 0, 0, '!');
  EXPECT_EQ(call(0x0200, 0, 0, '\t').al(), ' ');  // the last character written
  EXPECT_EQ(console.output, "Hi!     ");

  console.type("a");
  console.keys.push_back(0x3B00);  // F1: 0, then its scan code
  console.type("b");
  EXPECT_EQ(call(0x0100).al(), 'a');  // echoed
  EXPECT_EQ(call(0x0800).al(), 0);
  EXPECT_EQ(call(0x0800).al(), 0x3B);
  EXPECT_EQ(call(0x0700).al(), 'b');  // neither echoed
  EXPECT_EQ(console.output, "Hi!     a");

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

TEST_F(Console, ATabTypedIntoALineIsEchoedToItsStopAndTakenBackWhole) {
  console.type("ab\tc\b\b\r");
  memory->write8(dospc::Memory::linear(kData, 0x500), 10);
  call(0x0A00, 0, 0, 0x500);
  EXPECT_EQ(get(0x501, 4),
            "\x02"
            "ab\r");
  std::string erased;
  for (int i = 0; i < 7; ++i) erased += "\b \b";  // "c", then the TAB's six spaces
  EXPECT_EQ(console.output, "ab      c" + erased + "\r");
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

// Handles 0 and 1 on a file or pipe of the host, handle 2 on the console.
class StandardStreamsTest : public DosKernelTest {
 protected:
  void SetUp() override {
    DosKernelTest::SetUp();
    streams = &hostStreams;
    makeKernel();
  }
  MemoryStreams hostStreams;
};

TEST_F(StandardStreamsTest, HandlesAreTheHostsFilesAndTheEndIsDos) {
  hostStreams.input = "ab\r\ncd";
  // Files to a program's run time (no device), each open one way.
  EXPECT_EQ(call(0x4400, 0).dx, 0x0042);
  EXPECT_EQ(call(0x4400, 1).dx, 0x0002);
  EXPECT_EQ(call(0x4400, 2).dx, 0x80D3);  // the console
  EXPECT_TRUE(call(0x4401, 0, 0, 0x20).carry());
  EXPECT_EQ(readFrom(0, 3), "ab\r");
  EXPECT_EQ(call(0x4406, 0).al(), 0xFF);
  EXPECT_EQ(readFrom(0, 100), "\ncd");  // all that is left
  EXPECT_EQ(readFrom(0, 100), "");      // the end: 0 bytes
  EXPECT_EQ(call(0x4406, 0).al(), 0x00);
  // The character functions see Ctrl+Z at the end, and it is always there.
  EXPECT_EQ(call(0x0B00).al(), 0xFF);
  EXPECT_EQ(call(0x0800).al(), 0x1A);
  dospc::Registers direct = call(0x06FF, 0, 0, 0xFF);
  EXPECT_FALSE(direct.zero());
  EXPECT_EQ(direct.al(), 0x1A);
  // The wrong way: access denied.
  EXPECT_EQ(call(0x4000, 0, 1, 0x800).ax, 5);
  EXPECT_EQ(call(0x3F00, 1, 1, 0x800).ax, 5);

  // Output: 40h and the character functions to handle 1, bytes as they are;
  // handle 2 and CON by name to the console.
  EXPECT_EQ(writeTo(1, "x\r\n\x1A\n"), 5);
  EXPECT_EQ(call(0x0200, 0, 0, 'y').al(), 'y');
  EXPECT_EQ(call(0x0200, 0, 0, '\t').al(), '\t');  // a file's byte as it is
  put(0x600, "z\r\n$");
  call(0x0900, 0, 0, 0x600);
  EXPECT_EQ(writeTo(2, "err"), 3);
  std::uint16_t con = open("CON", 1);
  EXPECT_EQ(writeTo(con, "!"), 1);
  EXPECT_EQ(hostStreams.written[1], "x\r\n\x1A\ny\tz\r\n");
  EXPECT_EQ(console.output, "err!");
  EXPECT_TRUE(console.keys.empty());  // no key was asked for
}

TEST_F(StandardStreamsTest, TheCharacterFunctionsFollowHandlesZeroAndOne) {
  hostStreams.input = "line one\r\nXY";
  memory->write8(dospc::Memory::linear(kData, 0x500), 20);
  call(0x0A00, 0, 0, 0x500);
  EXPECT_EQ(get(0x501, 10), "\x08line one\r");
  EXPECT_EQ(call(0x0100).al(), 'X');                 // the LF of the line's CR LF is the line's
  EXPECT_EQ(hostStreams.written[1], "line one\rX");  // echoed to handle 1
  // Handle 1 made a file: 02h writes into it.
  std::uint16_t file = create("OUT.TXT");
  dospc::Registers r = call(0x4600, file, 1);
  ASSERT_FALSE(r.carry());
  call(0x0200, 0, 0, 'q');
  EXPECT_EQ(call(0x0800).al(), 'Y');
  call(0x3E00, 1);
  call(0x3E00, file);
  EXPECT_EQ(read("OUT.TXT"), "q");
  EXPECT_EQ(hostStreams.written[1], "line one\rX");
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
