// Programs of the corpus that use the BIOS run on the whole PC and its BIOS,
// drawn on a console whose clock moves only when the PC waits: the screen,
// the keys, a hooked keyboard vector, the timer chain and the mouse.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "dospc/terminal_run.hpp"
#include "support/dos_kernel_fixture.hpp"
#include "support/temp_drive.hpp"

namespace {

// Keys from a list, time that passes when the PC sleeps (and a little with
// every look at the keys, so that a busy program sees the clock move), the
// mouse as a test sets it. It never waits and never throws: a program that
// waits for a key the list does not hold is ended with Ctrl+\.
class VirtualConsole : public Console {
 public:
  std::deque<BiosKey> keys;
  // The keys are read between time slices, which end by the host's clock: a
  // busy host may end the first before the program has done anything. When
  // set, the keys are typed as a user types in answer to the program: once
  // a frame shows this text, or once the program waits (for a key, or
  // halted).
  std::string typeOnceShown;
  bool typeOnceWaitedFor = false;
  std::string shown(int row) const {
    std::string out;
    for (const Cell& c : shown_[static_cast<std::size_t>(row - 1)]) out += static_cast<char>(c.ch);
    return out;
  }
  Cell shownCell(int row, int col) const { return shown_[row - 1][col - 1]; }

  void flush() override { shown_ = video_.cells; }
  bool keyWaiting() override {
    now_ += 1;
    if (keysHeld()) return false;
    if (keys.empty() && ++idle_ > kIdleLimit) keys.push_back(BiosKey{0x2B, 0x1C});
    return !keys.empty();
  }
  BiosKey readKey() override {
    BiosKey k = keys.empty() ? BiosKey{0x2B, 0x1C} : keys.front();
    if (!keys.empty()) keys.pop_front();
    idle_ = 0;
    return k;
  }
  bool waitEvent(int timeout_ms) override {
    waited_ = true;
    now_ += static_cast<std::uint64_t>(timeout_ms < 0 ? 0 : timeout_ms);
    return keyWaiting();
  }
  std::uint64_t nowMs() override { return now_; }
  void delayMs(int ms) override { now_ += static_cast<std::uint64_t>(ms); }
  LocalTime localTime() override { return LocalTime{}; }
  void suspend() override {}
  void resume() override {}

 private:
  bool keysHeld() {
    bool held =
        (!typeOnceShown.empty() && !showing(typeOnceShown)) || (typeOnceWaitedFor && !waited_);
    if (held && ++idle_ > kIdleLimit) {
      // What was waited for never came: the keys come after all, and the
      // test sees what the program made of them.
      typeOnceShown.clear();
      typeOnceWaitedFor = false;
      return false;
    }
    return held;
  }
  bool showing(const std::string& text) const {
    for (int row = 1; row <= static_cast<int>(shown_.size()); ++row) {
      if (shown(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  static constexpr int kIdleLimit = 400;
  std::uint64_t now_ = 1000;
  int idle_ = 0;
  bool waited_ = false;
  decltype(VideoMemory::cells) shown_{};
};

class BiosPrograms : public TempDrive {
 protected:
  dospc::TerminalOutcome run(const std::string& name, const std::string& tail = "") {
    return runOn(dospc::PcDevices{console, nullptr, {}, false, [this] { ++stops; }}, name, tail);
  }
  dospc::TerminalOutcome runOn(const dospc::PcDevices& devices, const std::string& name,
                               const std::string& tail = "") {
    std::ifstream in(std::string(ZELM_DOS_CORPUS) + "/" + name, std::ios::binary);
    write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    return dospc::RunInTerminal(devices, *dos, "D:\\" + name, tail);
  }
  std::string row(int n) { return console.shown(n); }
  VirtualConsole console;
  int stops = 0;
};

TEST_F(BiosPrograms, VideoServicesAndDirectWritesReachTheScreen) {
  dospc::TerminalOutcome out = run("VIDEO.COM");
  EXPECT_EQ(out.report, "");
  EXPECT_EQ(out.status, 6);  // the teletype's cursor ended on row 6
  EXPECT_EQ(row(1).substr(0, 3), "ABC");
  EXPECT_EQ(console.shownCell(1, 2), (Cell{'B', 0x2F}));
  EXPECT_EQ(console.shownCell(2, 80), (Cell{'Z', 0x4F}));
  // "hello" on row 5 was scrolled away inside the window; "world" moved up.
  EXPECT_EQ(row(6).substr(0, 6), "world ");
  EXPECT_EQ(console.shownCell(6, 1).attr, 0x07);
  EXPECT_EQ(row(7).substr(0, 5), "     ");
  EXPECT_EQ(console.shownCell(7, 1).attr, 0x17);
}

TEST_F(BiosPrograms, KeysComeThroughInt16WithTheirScanCodes) {
  console.keys = {keys::Char('a'), keys::kF1, keys::kUp};
  dospc::TerminalOutcome out = run("KEYS.COM");
  EXPECT_EQ(out.status, 0);  // nothing left in the buffer
  EXPECT_EQ(row(1).substr(0, 15), "1E61 3B00 4800 ");
}

TEST_F(BiosPrograms, AHookedKeyboardVectorSeesScanCodesAndChains) {
  console.keys = {keys::Char('q')};
  console.typeOnceWaitedFor = true;  // typed once the handler is in place
  dospc::TerminalOutcome out = run("KBDHOOK.COM");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(row(1).substr(0, 6), "101071");  // scan 10h seen; the key 1071h read
}

TEST_F(BiosPrograms, TheTimerChainRunsWhileTheProgramHalts) {
  dospc::TerminalOutcome out = run("TIMER.COM");
  EXPECT_EQ(out.report, "");
  EXPECT_EQ(out.status, 0);  // three ticks counted by its INT 1Ch handler and in the BIOS
}

// Hooked hardware interrupts reach a program that computes without calling
// a service: the timer through its handler and back through the BIOS's,
// chained either way, a flag set by its INT 1Ch handler, and never between
// a MOV SS and the MOV SP after it. Each case on a
// console of its own, whose clock starts anew.
class BusyHook : public BiosPrograms, public testing::WithParamInterface<const char*> {};

TEST_P(BusyHook, TheTimerInterruptsTheProgramThroughItsHandlers) {
  dospc::TerminalOutcome out = run("BUSYHOOK.COM", GetParam());
  EXPECT_EQ(out.report, "");
  // 1: the BIOS behind missed ticks; 3: an instruction made twice; 4: a
  // frame pushed on half a stack
  EXPECT_EQ(out.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Hooks, BusyHook, testing::Values("8", "P", "C", "S"));

TEST_F(BiosPrograms, AKeyReachesTheKeyboardHandlerOfABusyProgram) {
  console.keys = {keys::Char('q')};
  dospc::TerminalOutcome out = run("BUSYHOOK.COM", "9");
  EXPECT_EQ(out.report, "");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(row(1).substr(0, 6), "101071");  // scan 10h seen; the key 1071h read
}

TEST_F(BiosPrograms, TheMouseDriverReportsPositionAndClicks) {
  dospc::TerminalOutcome none = run("MOUSE.COM");
  EXPECT_EQ(none.status, 1);  // no mouse on this terminal: no driver answers

  console.mouse().present = true;
  console.keys = {keys::kEnter};
  console.mouse().row = 3;
  console.mouse().col = 21;
  console.mouse().presses[0] = 1;  // a click before the program reset the driver is gone
  dospc::TerminalOutcome out = run("MOUSE.COM");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(row(1).substr(0, 20), "0000 00A0 0010 0000 ");
}

TEST_F(BiosPrograms, CtrlBackslashEndsARunawayAndCtrlZStopsTheJob) {
  // Read between time slices while the program never asks for a key.
  console.keys = {BiosKey{0x2C, 0x1A}, BiosKey{0x2B, 0x1C}};
  console.typeOnceShown = "spinning";
  dospc::TerminalOutcome out = run("BUSY.COM");
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(out.status, dospc::kQuitStatus);
  EXPECT_EQ(out.report, "");
  EXPECT_EQ(row(1).substr(0, 8), "spinning");
  EXPECT_TRUE(console.keys.empty());
}

// The terminal is taken the first time the program uses the screen or the
// keys, never for one that only reads and writes its handles; the keys of a
// console that are standard input's bytes are read only once a program asks
// for a key.
TEST_F(BiosPrograms, TheScreenIsTakenOnlyForAProgramThatUsesIt) {
  MemoryStreams streams;
  std::fill(std::begin(streams.redirect), std::end(streams.redirect), true);
  streams.input = "abc";
  int takes = 0;
  bool canTake = true;
  dospc::PcDevices devices{console,
                           &streams,
                           [&](std::string& error) {
                             ++takes;
                             error = "no terminal here";
                             return canTake;
                           },
                           false,
                           {}};
  dospc::TerminalOutcome filter = runOn(devices, "STREAMS.COM");
  EXPECT_EQ(filter.status, 1);
  EXPECT_EQ(takes, 0);
  EXPECT_EQ(streams.written[1], "abc");
  EXPECT_EQ(streams.written[2], "done\r\n");

  console.keys = {keys::Char('k')};
  dospc::TerminalOutcome screen = runOn(devices, "HALTS.COM");
  EXPECT_EQ(screen.status, 0);
  EXPECT_EQ(takes, 1);
  EXPECT_EQ(row(1).substr(0, 1), "*");
  EXPECT_TRUE(console.keys.empty());  // read while it halted, once the screen was taken
  console.keys = {keys::Char('k')};
  devices.keysFromInput = true;
  EXPECT_EQ(runOn(devices, "HALTS.COM").status, 0);
  EXPECT_EQ(console.keys.size(), 1u);  // standard input's: left for DOS

  canTake = false;
  dospc::TerminalOutcome refused = runOn(devices, "VIDEO.COM");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.report, "error: no terminal here");
}

// DOS's console output puts what follows a TAB at the next 8-column stop
// from where the cursor stands; direct console output, the BIOS teletype and
// CON set to binary draw the TAB's glyph; to handle 1 on a host file the
// bytes go as they are.
TEST_F(BiosPrograms, TabsGoToTheNextStopThroughDosConsoleOutput) {
  const std::string expanded = "a       bcdefgh X1234567        Y";
  const std::string drawn = "a\tbcdefgh\tX1234567\tY";
  struct Row {
    int row;
    const char* by;
    const std::string& text;
  };
  const Row rows[] = {{1, "02h", expanded},
                      {2, "09h", expanded},
                      {3, "40h to handle 1", expanded},
                      {4, "40h to CON", expanded},
                      {5, "06h", drawn},
                      {6, "INT 10h 0Eh", drawn},
                      {7, "40h to CON in binary", drawn}};
  dospc::TerminalOutcome out = run("TABS.COM");
  EXPECT_EQ(out.report, "");
  EXPECT_EQ(out.status, 0);
  for (const Row& r : rows)
    EXPECT_EQ(row(r.row).substr(0, r.text.size() + 1), r.text + " ") << r.by;
  EXPECT_EQ(row(8).substr(0, 10), "        Q ");  // from column 3, where the BIOS put the cursor
  EXPECT_EQ(row(9).substr(76), "    ");           // from the last stop: to the next row
  EXPECT_EQ(row(10).substr(0, 2), "W ");

  MemoryStreams streams;
  streams.redirect[0] = false;
  dospc::PcDevices devices{console, &streams, {}, false, {}};
  out = runOn(devices, "TABS.COM");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(streams.written[1], drawn + drawn + drawn + drawn + "\tQ\tW");  // 02h, 09h, 40h, 06h
  EXPECT_EQ(row(4).substr(0, expanded.size()), expanded);                   // CON by name
  EXPECT_EQ(row(1).substr(0, 1), " ");
}

// Ctrl+C from the terminal in a line (0Ah): "^C" ends the line on the
// screen and the break is raised, once; DOS's own handler ends the program.
TEST_F(BiosPrograms, CtrlCFromTheTerminalEndsALineAndRaisesTheBreak) {
  console.keys = {keys::Char('a'), keys::Char('b'), keys::kCtrlBreak,
                  keys::Char('c'), keys::Char('d'), keys::kEnter};
  dospc::TerminalOutcome out = run("BREAKS.COM", " AH");
  EXPECT_EQ(out.report, "");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(row(1).substr(0, 5), "ab^C ");
  EXPECT_EQ(row(2).substr(0, 3), "cd ");
  EXPECT_EQ(read("BREAKS.OUT"), "before\r\nline=[cd.]\r\nbreaks=01\r\n");

  console.keys = {keys::Char('x'), keys::kCtrlBreak};
  out = run("BREAKS.COM", " PA-");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(read("PARENT.OUT"), "child ended=0100\r\n");
  EXPECT_TRUE(console.keys.empty());
}

}  // namespace
