// Console input and output (01h-0Ch) and reading CON, with Ctrl+C checked
// as DOS checks it: at every call except direct console I/O.
#include <algorithm>
#include <vector>

#include "dospc/dos/dos_kernel.hpp"

namespace dospc {

namespace {

constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kTab = 0x09;
constexpr int kTabStop = 8;
// A "$"-terminated string longer than this is cut: DOS has no limit, but a
// missing "$" must not make one call write the whole memory.
constexpr std::uint32_t kLongestDollarString = 0x10000;
// More keys than any keyboard buffer holds: emptying the type-ahead stops there.
constexpr int kLongestTypeAhead = 1024;

}  // namespace

bool DosKernel::breakSeen() {
  if (!console_.takeBreak()) return false;
  breakTaken();
  return true;
}

void DosKernel::breakTaken() {
  writeText("^C\r\n");
  // The line being read is given up. The console took the Ctrl+C key it
  // reported; keys typed after it stay for the program.
  conInput_.clear();
  pendingScan_ = 0;
  breakRequested_ = true;
}

void DosKernel::writeText(std::string_view text) {
  for (char c : text) console_.writeChar(static_cast<std::uint8_t>(c));
}

int DosKernel::consoleOut(std::uint8_t ch) {
  if (ch != kTab) {
    console_.writeChar(ch);
    return 1;
  }
  // From the cursor where it stands, so that a program that moved it
  // through the BIOS gets its columns too; a full stop at most.
  int spaces = 0;
  do {
    console_.writeChar(' ');
    ++spaces;
  } while (spaces < kTabStop && console_.cursorColumn() % kTabStop != 0);
  return spaces;
}

std::uint8_t DosKernel::readConsoleByte() {
  if (pendingScan_ != 0) {
    std::uint8_t scan = pendingScan_;
    pendingScan_ = 0;
    return scan;
  }
  std::uint16_t key = console_.readKey();
  std::uint8_t ch = key & 0xFF;
  // An extended key (F-keys, arrows; E0h from the grey keys) comes as 0, then
  // its scan code.
  if (ch == 0 || (ch == 0xE0 && (key >> 8) != 0)) {
    pendingScan_ = static_cast<std::uint8_t>(key >> 8);
    return 0;
  }
  return ch;
}

bool DosKernel::readLine(std::string& line, std::size_t maximum, bool echoToOutput) {
  line.clear();
  // The cells each character of the line took: a TAB takes back all of its
  // spaces.
  std::vector<int> cells;
  auto shown = [&](std::uint8_t ch) { return echoToOutput ? echo(ch) : consoleOut(ch); };
  for (;;) {
    if (breakSeen()) return false;
    std::uint8_t ch = readConsoleByte();
    if (ch == 0) {
      // Editing keys are not kept in the line. A key of 0000h is none: the
      // console gives it once the PC is stopping (Ctrl+\), and the line ends.
      if (readConsoleByte() == 0) return false;
      continue;
    }
    if (ch == kCtrlC) {
      console_.takeBreak();  // the key and its break notice are one Ctrl+C
      breakTaken();
      return false;
    }
    if (ch == kCr) {
      shown(kCr);
      return true;
    }
    if (ch == kBackspace || ch == 0x7F) {
      if (!line.empty()) {
        line.pop_back();
        for (int i = 0; i < cells.back(); ++i) {
          for (std::uint8_t c : {kBackspace, std::uint8_t{' '}, kBackspace}) shown(c);
        }
        cells.pop_back();
      }
      continue;
    }
    if (line.size() + 1 >= maximum) {
      shown(kBell);  // the buffer is full: only Enter is taken now
      continue;
    }
    line += static_cast<char>(ch);
    cells.push_back(shown(ch));
  }
}

dos::Error DosKernel::readConsole(std::uint32_t address, std::uint16_t count, std::uint16_t& done,
                                  bool raw) {
  done = 0;
  if (raw) {
    // Binary: the keys as they come, no echo, no editing.
    while (done < count) {
      memory_.write8(address + done, readConsoleByte());
      ++done;
      if (pendingScan_ == 0 && !console_.keyReady()) break;
    }
    return dos::Error::kOk;
  }
  if (conInput_.empty()) {
    std::string line;
    if (!readLine(line, 128, false)) return dos::Error::kOk;
    console_.writeChar(kLf);
    conInput_ = line + "\r\n";
  }
  done = static_cast<std::uint16_t>(std::min<std::size_t>(count, conInput_.size()));
  memory_.writeBlock(address, conInput_.data(), done);
  conInput_.erase(0, done);
  return dos::Error::kOk;
}

// Every function but direct console I/O and direct input answers a Ctrl+C
// typed before it first: the call then does nothing.

void DosKernel::consoleInput(Registers& r, bool echoed) {
  if (breakSeen()) return;
  if (!inputIsConsole()) {
    std::uint8_t ch = readInput();
    if (echoed) echo(ch);
    r.setAl(ch);
    return;
  }
  Registers before = r;
  std::uint8_t ch = readConsoleByte();
  if (ch == kCtrlC) {
    console_.takeBreak();  // the key and its break notice are one Ctrl+C
    breakTaken();
    r = before;
    return;
  }
  if (echoed) echo(ch);
  r.setAl(ch);
}

void DosKernel::inputWithEcho01(Registers& r) {
  consoleInput(r, true);
}

void DosKernel::output02(Registers& r) {
  if (breakSeen()) return;
  echo(r.dl());
  // AL is the last character written: a TAB on the console ends in a space.
  r.setAl(r.dl() == kTab && outputIsConsole() ? ' ' : r.dl());
}

void DosKernel::auxInput03(Registers& r) {
  if (breakSeen()) return;
  r.setAl(0);  // no serial line: no byte arrives
}

void DosKernel::deviceOutput04(Registers&) {
  if (breakSeen()) return;
  // The serial line (04h) and the printer (05h) swallow what they get.
}

void DosKernel::directConsole06(Registers& r) {
  if (r.dl() != 0xFF) {
    echo(r.dl(), true);
    r.setAl(r.dl());
    return;
  }
  if (!inputReady()) {
    r.setAl(0);
    r.setZero(true);
    return;
  }
  r.setAl(readInput());
  r.setZero(false);
}

void DosKernel::directInput07(Registers& r) {
  r.setAl(readInput());
}

void DosKernel::inputWithoutEcho08(Registers& r) {
  consoleInput(r, false);
}

void DosKernel::printString09(Registers& r) {
  if (breakSeen()) return;
  std::uint32_t at = Memory::linear(r.ds, r.dx);
  for (std::uint32_t i = 0; i < kLongestDollarString; ++i) {
    std::uint8_t ch = memory_.read8(at + i);
    if (ch == '$') break;
    echo(ch);
  }
  r.setAl('$');
}

void DosKernel::bufferedInput0A(Registers& r) {
  // Into DS:DX: size, count, characters, CR.
  if (breakSeen()) return;
  std::uint32_t at = Memory::linear(r.ds, r.dx);
  std::uint8_t size = memory_.read8(at);
  if (size == 0) return;
  std::string line;
  if (inputIsConsole()) {
    if (!readLine(line, size, true)) return;
  } else {
    readInputLine(line, size);
    for (char c : line) echo(static_cast<std::uint8_t>(c));
    echo(kCr);
  }
  memory_.write8(at + 1, static_cast<std::uint8_t>(line.size()));
  memory_.writeBlock(at + 2, line.data(), static_cast<std::uint32_t>(line.size()));
  memory_.write8(at + 2 + static_cast<std::uint32_t>(line.size()), kCr);
}

void DosKernel::inputStatus0B(Registers& r) {
  if (breakSeen()) return;
  r.setAl(inputReady() ? 0xFF : 0x00);
}

void DosKernel::flushThenInput0C(Registers& r) {
  // Empties the type-ahead, then runs input function AL.
  if (breakSeen()) return;
  // What a file or a stream holds is no type-ahead: it stays.
  if (inputIsConsole()) {
    pendingScan_ = 0;
    conInput_.clear();
    for (int i = 0; i < kLongestTypeAhead && console_.keyReady(); ++i) console_.readKey();
  }
  std::uint8_t then = r.al();
  if (then != 0x01 && then != 0x06 && then != 0x07 && then != 0x08 && then != 0x0A) {
    r.setAl(0);
    return;
  }
  Registers inner = r;
  inner.setAh(then);
  call(inner);
  if (breakRequested_) return;  // made again after INT 23h, flush and all
  inner.setAh(r.ah());
  r = inner;
}

}  // namespace dospc
