#include "dospc/bios/bios.hpp"

#include <algorithm>

#include "dospc/bios/bios_data.hpp"
#include "dospc/bios/pc_keys.hpp"

namespace dospc {

namespace {
// Keys that wait outside the BIOS buffer at most (a paste, typed ahead).
constexpr std::size_t kMaxTyped = 256;
// Checks for a key this close together, this many in a row, are a program
// that waits for one: it sleeps until something happens. A program that
// does work between its checks is never slowed down.
constexpr auto kQuickPollGap = std::chrono::microseconds(200);
constexpr int kQuickPollsToSleep = 8;
// The longest sleep of an idle program that does not listen to the timer:
// fewer ticks than the timer counts up after a pause.
constexpr int kIdleSleepMs = 200;
}  // namespace

Bios::Bios(Memory& memory, Console& console)
    : console_(console),
      video_(memory),
      keyboard_(memory),
      mouse_(console.mouse()),
      timer_(memory) {}

void Bios::start() {
  video_.reset();
  keyboard_.reset();
  timer_.start(console_.localTime(), console_.nowMs());
  ending_ = BiosEnding::kNone;
  typed_.clear();
  keyboardInService_ = false;
  shownMode_ = 0xFF;
  lastFrameMs_ = console_.nowMs();
}

void Bios::end(BiosEnding why) {
  if (ending_ == BiosEnding::kNone) ending_ = why;
  if (cpu_ != nullptr) cpu_->stop();
}

// --- Keys -----------------------------------------------------------------

void Bios::takeKey(BiosKey key) {
  if (key == kQuitKey) {
    end(BiosEnding::kQuitKey);
    return;
  }
  if (key == kStopKey) {
    drawFrame(true);
    if (onStopKey) onStopKey();
    return;
  }
  if (typed_.size() < kMaxTyped) typed_.push_back(PcKeyCode(key));
}

void Bios::useScreen() {
  if (screenTaken()) return;
  screenTaken_ = true;
  if (!startScreen(screenError_)) end(BiosEnding::kNoScreen);
}

void Bios::useKeys() {
  useScreen();
  keysUsed_ = true;
}

bool Bios::keysEnded() {
  if (!typed_.empty() || keyboard_.peek() || !console_.keysEnded()) return false;
  end(BiosEnding::kKeysEnded);
  return true;
}

void Bios::readTerminal() {
  while (readsKeys() && ending_ == BiosEnding::kNone && console_.keyWaiting())
    takeKey(console_.readKey());
  feedKeyboard();
  raiseTimer();
}

// Keys go into the BIOS buffer as it has room: straight, or through the
// program's own keyboard handler when it has hooked INT 9.
void Bios::feedKeyboard() {
  bool hooked = cpu_ != nullptr && !cpu_->vectorIsBios(0x09);
  if (!hooked) {
    keyboardInService_ = false;
    while (!typed_.empty() && keyboard_.push(typed_.front())) typed_.pop_front();
    return;
  }
  // The next code waits until the handler has answered the last, as the
  // interrupt controller holds IRQ 1 until its end of interrupt: a slice
  // may end before the handler has even read port 60h.
  if ((picMask_ & 0x02) || keyboardInService_) return;
  if (breakCodeNext_) {
    port60_ |= 0x80;
    breakCodeNext_ = false;
    // A handler of the program's own that did not chain to the BIOS has
    // taken the key: it is not sent again.
    if (keyInFlight_) typed_.pop_front();
    keyInFlight_ = false;
    raiseKeyboard();
    return;
  }
  if (typed_.empty() || keyboard_.full()) return;
  port60_ = static_cast<std::uint8_t>(typed_.front() >> 8);
  breakCodeNext_ = true;
  keyInFlight_ = true;
  raiseKeyboard();
}

void Bios::raiseKeyboard() {
  keyboardInService_ = true;
  port60Read_ = false;
  cpu_->raiseInterrupt(0x09);
  interruptRaised_ = true;
}

void Bios::int09(Registers&) {
  // A make code puts the key it came with into the buffer; break codes and
  // codes a program made up itself put in nothing.
  keyboardInService_ = false;
  if (port60_ & 0x80 || !keyInFlight_) return;
  keyboard_.push(typed_.front());
  typed_.pop_front();
  keyInFlight_ = false;
}

// --- Time -----------------------------------------------------------------

void Bios::raiseTimer() {
  int due = timer_.interruptsDue(console_.nowMs());
  if (due == 0) return;
  quickPolls_ = 0;
  bool hooked = cpu_ != nullptr && (!cpu_->vectorIsBios(0x08) || !cpu_->vectorIsBios(0x1C));
  if (!hooked || (picMask_ & 0x01)) {
    // Nobody else listens: the BIOS counts the ticks without the CPU.
    for (int i = 0; i < due; ++i) timer_.tick();
    return;
  }
  cpu_->raiseInterrupt(0x08);
  interruptRaised_ = true;
}

void Bios::int08(Registers&) {
  timer_.tick();
  if (cpu_ != nullptr) cpu_->raiseInterrupt(0x1C);
}

void Bios::int1A(Registers& r) {
  timer_.int1A(r, console_.localTime());
}

void Bios::int11(Registers& r) {
  timer_.int11(r);
}

void Bios::int12(Registers& r) {
  timer_.int12(r);
}

// --- Screen ---------------------------------------------------------------

namespace {
// The video BIOS calls that only tell: they need no screen.
bool IsVideoQuery(std::uint8_t function) {
  switch (function) {
    case 0x03:  // cursor
    case 0x04:  // light pen
    case 0x08:  // the character at the cursor
    case 0x0F:  // mode
    case 0x11:  // font information
    case 0x12:  // adapter information
    case 0x1A:  // display combination
      return true;
    default:
      return false;
  }
}
}  // namespace

void Bios::int10(Registers& r) {
  std::uint8_t function = r.ah();
  video_.int10(r);
  if (video_.graphicsRequested()) {
    end(BiosEnding::kGraphics);
  } else if (!IsVideoQuery(function)) {
    useScreen();
  }
}

void Bios::drawFrame(bool force) {
  if (!screenTaken()) {
    // What the program writes into video memory itself takes the screen too.
    if (!video_.wroteSomething()) return;
    useScreen();
    if (ending_ != BiosEnding::kNone) return;
  }
  for (const std::string& row : video_.takeScrolledOff()) console_.scrolledOff(row);
  std::uint64_t now = console_.nowMs();
  if (!force && now - lastFrameMs_ < static_cast<std::uint64_t>(kFrameMs)) return;
  lastFrameMs_ = now;
  VideoMemory& shown = console_.video();
  video_.showOn(shown);
  if (video_.mode() != shownMode_) {
    shownMode_ = video_.mode();
    console_.videoModeSet();
  }
  if (video_.takeBells() > 0) console_.bell();
  console_.flush();
}

void Bios::present() {
  drawFrame(true);
}

// --- Mouse ----------------------------------------------------------------

void Bios::int33(Registers& r) {
  useKeys();
  mouse_.int33(r, video_.columns(), video_.rows());
}

// --- Waiting --------------------------------------------------------------

void Bios::service() {
  interruptRaised_ = false;
  // What the program wrote reaches a pipe within a slice, as a DOS write
  // reaches its file at once, however long the program then works.
  if (streams != nullptr) streams->flush();
  readTerminal();
  drawFrame(false);
}

void Bios::waitForEvent() {
  drawFrame(true);
  if (streams != nullptr) streams->flush();
  // Until the next timer interrupt when the program listens to the timer;
  // otherwise longer, as the BIOS counts the ticks missed meanwhile.
  bool timerHooked = cpu_ != nullptr && (!cpu_->vectorIsBios(0x08) || !cpu_->vectorIsBios(0x1C));
  int wait =
      timerHooked ? std::clamp(timer_.msToNextInterrupt(console_.nowMs()), 1, 55) : kIdleSleepMs;
  if (readsKeys()) {
    console_.waitEvent(wait);
  } else {
    console_.delayMs(wait);  // no key is read yet: none can end the wait
  }
  service();
}

void Bios::notePoll() {
  auto now = std::chrono::steady_clock::now();
  quickPolls_ = now - lastPoll_ < kQuickPollGap ? quickPolls_ + 1 : 0;
  lastPoll_ = now;
  if (quickPolls_ < kQuickPollsToSleep) return;
  quickPolls_ = 0;
  // A program that asked for keys and now only waits for one, after the
  // last has come, would wait for ever.
  if (keysUsed_ && keysEnded()) return;
  waitForEvent();
  lastPoll_ = std::chrono::steady_clock::now();
}

void Bios::idle() {
  waitForEvent();
}

bool Bios::int16(Registers& r) {
  useKeys();
  for (;;) {
    KeyboardBios::Result result = keyboard_.int16(r);
    // The terminal is read between time slices, not at every check: a
    // program that checks in a loop costs no system call per check.
    if (result == KeyboardBios::Result::kPolled) {
      notePoll();
      return true;
    }
    if (result == KeyboardBios::Result::kDone || ending_ != BiosEnding::kNone) return true;
    if (keysEnded()) return true;
    waitForEvent();
    if (interruptRaised_) return false;
  }
}

// --- Ports ----------------------------------------------------------------

bool Bios::portIn(std::uint16_t port, std::uint8_t& value) {
  if (video_.ownsPort(port)) {
    value = video_.portIn(port);
    return true;
  }
  if (timer_.ownsPort(port)) {
    value = timer_.portIn(port, console_.nowMs());
    return true;
  }
  switch (port) {
    case 0x60:
      value = port60_;
      port60Read_ = true;
      return true;
    case 0x64:  // output buffer full while a key waits for the program
      value = static_cast<std::uint8_t>(0x1C | (breakCodeNext_ ? 1 : 0));
      return true;
    case 0x20:
      value = 0;
      return true;
    case 0x21:
      value = picMask_;
      return true;
    default:
      return false;
  }
}

bool Bios::portOut(std::uint16_t port, std::uint8_t value) {
  if (video_.ownsPort(port)) {
    video_.portOut(port, value);
    return true;
  }
  if (timer_.ownsPort(port)) {
    timer_.portOut(port, value, console_.nowMs());
    return true;
  }
  switch (port) {
    case 0x20:
      // An end of interrupt (unspecific, or IRQ 1's own) from a handler that
      // has read its code: the next code may come. Only the keyboard's
      // interrupt is held back for it.
      if (port60Read_ && (value == 0x20 || value == 0x61)) keyboardInService_ = false;
      return true;
    case 0x60:
    case 0x64:
      return true;
    case 0x21:
      picMask_ = value;
      return true;
    default:
      return false;
  }
}

// --- DOS's console device ---------------------------------------------------

bool Bios::keyReady() {
  useKeys();
  if (keyboard_.peek()) return true;
  notePoll();
  return keyboard_.peek().has_value();
}

std::uint16_t Bios::readKey() {
  useKeys();
  for (;;) {
    readTerminal();
    if (std::optional<std::uint16_t> key = keyboard_.pop()) return *key;
    if (ending_ != BiosEnding::kNone || keysEnded()) return 0;
    waitForEvent();
  }
}

void Bios::writeChar(std::uint8_t ch) {
  useScreen();
  video_.teletype(ch);
}

bool Bios::takeBreak() {
  // DOS asks at every console call; the keys typed come in between slices.
  std::optional<std::uint16_t> key = keyboard_.peek();
  if (!key || (*key & 0xFF) != 0x03) return false;
  keyboard_.pop();  // DOS takes the Ctrl+C it acts on
  return true;
}

}  // namespace dospc
