// The keyboard, mouse and clock services and the BIOS that joins them to the
// console, on Registers + Memory and a scripted console.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "dospc/bios/bios.hpp"
#include "dospc/bios/bios_data.hpp"
#include "dospc/bios/pc_keys.hpp"
#include "platform/scripted_console.hpp"

namespace dospc {
namespace {

// The CPU side as the BIOS sees it: which vectors a program hooked, what
// was raised, whether the run was stopped.
struct FakeCpu : BiosCpu {
  void raiseInterrupt(std::uint8_t vector) override { raised.push_back(vector); }
  void stop() override { stopped = true; }
  bool vectorIsBios(std::uint8_t vector) const override { return !hooked.count(vector); }
  std::set<std::uint8_t> hooked;
  std::vector<std::uint8_t> raised;
  bool stopped = false;
};

class BiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalTime t;
    t.hour = 1;  // one hour after midnight: 65543 ticks
    console.setTime(t);
    bios.attach(cpu);
    bios.start();
  }
  std::uint16_t int16(std::uint16_t ax) {
    r.ax = ax;
    EXPECT_TRUE(bios.int16(r));
    return r.ax;
  }
  std::uint32_t ticks() {
    return bda::Get16(*memory, bda::kTicks) |
           static_cast<std::uint32_t>(bda::Get16(*memory, bda::kTicks + 2)) << 16;
  }

  std::unique_ptr<Memory> memory = std::make_unique<Memory>();
  ScriptedConsole console;
  Bios bios{*memory, console};
  FakeCpu cpu;
  Registers r;
};

TEST(PcKeys, TerminalKeysGetTheirPcScanCodes) {
  struct Case {
    BiosKey key;
    std::uint16_t code;
  };
  for (auto [key, code] :
       {Case{keys::Char('1'), 0x0231}, Case{keys::Char('!'), 0x0221}, Case{keys::Char('A'), 0x1E41},
        Case{keys::kCtrlBreak, 0x2E03}, Case{keys::kF1, 0x3B00}, Case{keys::kEnter, 0x1C0D},
        Case{BiosKey{0, 0x84}, 0x0084}})
    EXPECT_EQ(PcKeyCode(key), code) << std::hex << key.code();
}

TEST(KeyboardBuffer, WrapsAroundAndRefusesAKeyWhenFull) {
  auto memory = std::make_unique<Memory>();
  KeyboardBios kb(*memory);
  kb.reset();
  // Fifteen keys fit (one slot stays empty to tell full from empty); the
  // head and tail go round the 16 slots several times.
  for (int round = 0; round < 3; ++round) {
    for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_TRUE(kb.push(k + round * 100));
    EXPECT_FALSE(kb.push(0xFFFF));
    EXPECT_TRUE(kb.full());
    for (std::uint16_t k = 1; k <= 15; ++k) EXPECT_EQ(kb.pop(), k + round * 100);
    EXPECT_FALSE(kb.pop());
    kb.push(7);  // one more moves the window by one slot
    kb.pop();
  }
  // A program that moved the buffer elsewhere in segment 40h is followed.
  bda::Set16(*memory, bda::kKeyBufferStart, 0xA0);
  bda::Set16(*memory, bda::kKeyBufferEnd, 0xA8);
  bda::Set16(*memory, bda::kKeyHead, 0xA0);
  bda::Set16(*memory, bda::kKeyTail, 0xA0);
  for (std::uint16_t k = 1; k <= 3; ++k) EXPECT_TRUE(kb.push(k));
  EXPECT_FALSE(kb.push(4));
  EXPECT_EQ(memory->read16(0x4A4), 3);
}

TEST_F(BiosTest, Int16ReadsChecksAndTranslatesKeys) {
  bios.keyboard().push(0x48E0);  // the grey Up key of the enhanced keyboard
  bios.keyboard().push(0x1E61);
  r.ax = 0x0100;
  ASSERT_TRUE(bios.int16(r));
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.ax, 0x4800);  // the old functions see the old keyboard's key
  EXPECT_EQ(int16(0x1100), 0x48E0);
  EXPECT_EQ(int16(0x1000), 0x48E0);
  EXPECT_EQ(int16(0x0000), 0x1E61);
  r.ax = 0x0100;
  console.pushDelay(0);  // the check reads the terminal once: nothing there
  bios.int16(r);
  EXPECT_TRUE(r.zero());
  // A key typed on the terminal arrives through the wait.
  console.pushDelay(300);
  console.pushKey(keys::Char('q'));
  EXPECT_EQ(int16(0x0000), 0x1071);
  r.ax = 0x0500;
  r.cx = 0x3920;  // stuffed by the program
  bios.int16(r);
  EXPECT_EQ(r.al(), 0);
  EXPECT_EQ(int16(0x0000), 0x3920);
  // Ins toggles the insert state that function 02h reports.
  console.pushKey(keys::kIns);
  int16(0x0000);
  EXPECT_EQ(int16(0x0200) & 0x80, 0x80);
}

TEST_F(BiosTest, KeysThatEndOrStopTheRun) {
  int stops = 0;
  bios.onStopKey = [&] { ++stops; };
  console.pushKey(kStopKey);
  console.pushKey(keys::Char('x'));
  EXPECT_EQ(bios.readKey(), 0x2D78);  // Ctrl+Z is zelmdos's; the next key the program's
  EXPECT_EQ(stops, 1);
  // Ctrl+C: a key for a program that reads keys, a break for DOS.
  console.pushKey(keys::kCtrlBreak);
  console.pushKey(keys::Char('y'));
  EXPECT_FALSE(bios.takeBreak());  // typed, not yet read: keys come in between slices
  bios.service();
  EXPECT_TRUE(bios.takeBreak());
  EXPECT_FALSE(bios.takeBreak());  // taken once
  EXPECT_EQ(bios.readKey(), 0x1579);
  console.pushKey(keys::kCtrlBreak);
  EXPECT_EQ(int16(0x0000), 0x2E03);
  // Ctrl+\ ends the run, even in the middle of a wait for a key.
  EXPECT_FALSE(cpu.stopped);
  console.pushKey(kQuitKey);
  console.pushKey(keys::Char('z'));
  r.ax = 0x0000;
  EXPECT_TRUE(bios.int16(r));
  EXPECT_TRUE(cpu.stopped);
  EXPECT_EQ(bios.ending(), BiosEnding::kQuitKey);
}

TEST_F(BiosTest, AHookedKeyboardVectorGetsScanCodesAtPort60) {
  cpu.hooked = {0x09};
  console.pushKey(keys::Char('a'));
  bios.service();
  ASSERT_EQ(cpu.raised, (std::vector<std::uint8_t>{0x09}));
  std::uint8_t port = 0;
  ASSERT_TRUE(bios.portIn(0x60, port));
  EXPECT_EQ(port, 0x1E);  // make code
  bios.int09(r);          // the program chains to the BIOS: the key is buffered
  EXPECT_EQ(bios.keyboard().peek(), 0x1E61);
  console.pushDelay(0);
  bios.service();
  bios.portIn(0x60, port);
  EXPECT_EQ(port, 0x9E);  // then the break code
  EXPECT_EQ(cpu.raised.size(), 2u);
  bios.int09(r);
  EXPECT_EQ(bios.keyboard().pop(), 0x1E61);
  EXPECT_FALSE(bios.keyboard().pop());  // the break code adds nothing

  // A handler that never chains takes the key itself and ends the
  // interrupt: the next one follows.
  console.pushKey(keys::Char('b'));
  console.pushKey(keys::Char('c'));
  std::vector<std::uint8_t> seen;
  for (int slice = 0; slice < 4; ++slice) {
    console.pushDelay(0);
    bios.service();
    bios.portIn(0x60, port);
    seen.push_back(port);
    bios.portOut(0x20, 0x20);
  }
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x30, 0xB0, 0x2E, 0xAE}));
  EXPECT_FALSE(bios.keyboard().peek());
}

// Slices end by the host's clock: on a busy host the next may end before the
// handler has run at all, or between its read of port 60h and its chaining
// to the BIOS. The code stays at port 60h until the handler has answered it,
// and the key reaches the buffer once.
TEST_F(BiosTest, AKeyboardHandlerSlowerThanTheSlicesLosesNoKey) {
  cpu.hooked = {0x09};
  console.pushKey(keys::Char('a'));
  console.pushKey(keys::Char('b'));
  bios.service();
  std::uint8_t port = 0;
  console.pushDelay(0);
  bios.service();  // the handler has not run yet
  ASSERT_TRUE(bios.portIn(0x60, port));
  EXPECT_EQ(port, 0x1E);
  console.pushDelay(0);
  bios.service();            // it has read the port, not yet chained
  bios.portOut(0x20, 0x60);  // an end of interrupt for the timer is not the keyboard's
  console.pushDelay(0);
  bios.service();
  EXPECT_EQ(cpu.raised, (std::vector<std::uint8_t>{0x09}));
  bios.portIn(0x60, port);
  EXPECT_EQ(port, 0x1E);
  bios.int09(r);
  EXPECT_EQ(bios.keyboard().pop(), 0x1E61);

  // The break code, then b's make code, each once the last was answered:
  // by the BIOS, or by the handler's own end of interrupt.
  std::vector<std::uint8_t> seen;
  for (int slice = 0; slice < 6; ++slice) {
    console.pushDelay(0);
    bios.service();
    bios.portIn(0x60, port);
    seen.push_back(port);
    if (slice % 2 == 1) bios.portOut(0x20, 0x20);
  }
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x9E, 0x9E, 0x30, 0x30, 0xB0, 0xB0}));
  EXPECT_EQ(cpu.raised.size(), 4u);
  EXPECT_FALSE(bios.keyboard().peek());  // b was the handler's, not chained
}

TEST_F(BiosTest, TheTimerTicksInTheDataAreaAndReachAHookedChain) {
  EXPECT_EQ(ticks(), 65543u);
  console.pushDelay(110);  // two ticks' time, nobody hooked: counted, nothing raised
  console.pushKey(keys::Char('k'));
  bios.readKey();
  EXPECT_EQ(ticks(), 65545u);
  EXPECT_TRUE(cpu.raised.empty());

  cpu.hooked = {0x1C};
  console.pushDelay(60);
  console.pushKey(keys::Char('k'));
  r.ax = 0x0000;
  // The wait gives way once the timer is due, so the program's handler runs.
  while (!bios.int16(r)) {
    ASSERT_EQ(cpu.raised.back(), 0x08);
    bios.int08(r);  // the BIOS's own timer handler: a tick, then INT 1Ch
    EXPECT_EQ(cpu.raised.back(), 0x1C);
  }
  EXPECT_EQ(r.ax, 0x256B);
  EXPECT_EQ(ticks(), 65546u);

  r.ax = 0x0000;
  bios.int1A(r);
  EXPECT_EQ(static_cast<std::uint32_t>(r.cx << 16 | r.dx), 65546u);
  r.ax = 0x0200;
  bios.int1A(r);
  EXPECT_EQ(r.ch(), 0x01);  // BCD hours
  EXPECT_FALSE(r.carry());
}

TEST(TimerChip, CountsDownLatchesAndTakesANewRate) {
  auto memory = std::make_unique<Memory>();
  TimerBios timer(*memory);
  timer.start(LocalTime{}, 1000);
  EXPECT_EQ(timer.interruptsDue(1054), 0);
  EXPECT_EQ(timer.interruptsDue(1055), 1);  // 65536 / 1193182 s = 54.9 ms
  EXPECT_EQ(timer.interruptsDue(1056), 0);
  EXPECT_EQ(timer.interruptsDue(9000), 4);  // a long gap is not made up in a burst
  EXPECT_EQ(timer.interruptsDue(9001), 0);
  // Latch counter 0 and read it low byte first: a value that counts down.
  auto read = [&](std::uint64_t now) {
    timer.portOut(0x43, 0x00, now);
    std::uint8_t low = timer.portIn(0x40, now);
    return static_cast<std::uint16_t>(timer.portIn(0x40, now + 5) << 8 | low);
  };
  std::uint16_t first = read(9002), second = read(9003);
  EXPECT_LT(second, first);
  // 1193 counts a period: 1000 interrupts a second.
  timer.portOut(0x43, 0x36, 10000);
  timer.portOut(0x40, 1193 & 0xFF, 10000);
  timer.portOut(0x40, 1193 >> 8, 10000);
  EXPECT_EQ(timer.interruptsDue(10003), 3);
  EXPECT_EQ(timer.msToNextInterrupt(10003), 1);
}

TEST_F(BiosTest, TheMouseIsSeenInTheTextModesVirtualScreen) {
  console.setMousePresent(true);
  r.ax = 0x0000;
  bios.int33(r);
  EXPECT_EQ(r.ax, 0xFFFF);
  console.pushMouseMove(5, 11);
  console.pushMousePress(0);
  console.pushMouseRelease(0);
  console.pushDelay(0);
  console.waitEvent(0);
  console.waitEvent(0);
  r.ax = 0x0003;
  bios.int33(r);
  EXPECT_EQ(r.cx, 80);  // column 11: (11 - 1) * 8
  EXPECT_EQ(r.dx, 32);
  for (std::uint16_t function : {0x0005, 0x0006}) {
    r.ax = function;
    r.bx = 0;
    bios.int33(r);
    EXPECT_EQ(r.bx, 1) << function;  // one press, one release, counted once
    r.ax = function;
    r.bx = 0;
    bios.int33(r);
    EXPECT_EQ(r.bx, 0) << function;
  }
  r.ax = 0x0007;  // a narrower range holds the pointer in it
  r.cx = 200;
  r.dx = 100;
  bios.int33(r);
  r.ax = 0x0003;
  bios.int33(r);
  EXPECT_EQ(r.cx, 100);
  r.ax = 0x0001;
  bios.int33(r);
  EXPECT_EQ(console.mouse().showLevel, 0);

  // On 50 rows a reset's range and a placed pointer reach row 50.
  r.ax = 0x1112;
  r.bx = 0;
  bios.int10(r);
  r.ax = 0x0000;
  bios.int33(r);
  r.ax = 0x0004;
  r.cx = 0;
  r.dx = 1000;
  bios.int33(r);
  EXPECT_EQ(console.mouse().row, 50);
  r.ax = 0x0003;
  bios.int33(r);
  EXPECT_EQ(r.dx, 392);  // (50 - 1) * 8
}

TEST_F(BiosTest, TheScreenIsDrawnAtMostOnceAFrame) {
  bios.writeChar('A');
  bios.service();  // the start was just drawn: not yet
  EXPECT_EQ(console.cell(1, 1).ch, ' ');
  console.pushDelay(Bios::kFrameMs);
  console.waitEvent(0);
  bios.service();
  EXPECT_EQ(console.cell(1, 1).ch, 'A');
  EXPECT_EQ(console.video().cursorCol, 2);
  r.ax = 0x0013;
  bios.int10(r);
  EXPECT_EQ(bios.ending(), BiosEnding::kGraphics);
  EXPECT_TRUE(cpu.stopped);
}

}  // namespace
}  // namespace dospc
