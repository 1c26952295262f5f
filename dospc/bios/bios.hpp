// The PC's BIOS on the platform's console: the screen, keyboard, mouse and
// clock services, the ports text programs touch, the timer and keyboard
// interrupts, and DOS's console device on top of them. It also decides when
// the program sleeps (waiting for a key, polling for one, halted) and reads
// the keys that end or stop the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "dospc/bios/keyboard_bios.hpp"
#include "dospc/bios/mouse_bios.hpp"
#include "dospc/bios/timer_bios.hpp"
#include "dospc/bios/video_bios.hpp"
#include "dospc/cpu/cpu_state.hpp"
#include "platform/console.hpp"
#include "platform/standard_streams.hpp"

namespace dospc {

// What the BIOS asks of the CPU that runs the program.
class BiosCpu {
 public:
  virtual ~BiosCpu() = default;
  // Delivers a hardware interrupt between instructions, once IF is set.
  virtual void raiseInterrupt(std::uint8_t vector) = 0;
  // Ends the run once the current handler returns.
  virtual void stop() = 0;
  // True while the interrupt vector still leads to the BIOS's own handler:
  // no program has hooked it.
  virtual bool vectorIsBios(std::uint8_t vector) const = 0;
};

// Why the BIOS ended the run.
enum class BiosEnding : std::uint8_t {
  kNone,
  kQuitKey,    // Ctrl+\ was typed
  kGraphics,   // the program asked for a graphics mode
  kNoScreen,   // the terminal could not be taken for the screen (screenError says why)
  kKeysEnded,  // the program waits for a key and the keys have ended
};

class Bios : public ConsoleDevice {
 public:
  static constexpr int kFrameMs = 16;  // the screen is drawn at most this often

  Bios(Memory& memory, Console& console);

  void attach(BiosCpu& cpu) { cpu_ = &cpu; }
  // The state at power on: mode 3 cleared, an empty keyboard buffer, the
  // tick count from the time of day.
  void start();

  // --- Interrupt services ----------------------------------------------------
  void int08(Registers& r);  // the BIOS's timer handler: a tick, then INT 1Ch
  void int09(Registers& r);  // the BIOS's keyboard handler: the key at port 60h
  void int10(Registers& r);
  // False when a wait for a key let a hooked timer interrupt in: the call
  // is made again after it (the CPU side goes back to the INT instruction).
  bool int16(Registers& r);
  void int1A(Registers& r);
  void int11(Registers& r);
  void int12(Registers& r);
  void int33(Registers& r);
  // The program halted (HLT) or gives up its time (INT 2Fh AX=1680h): the
  // host sleeps until a key, a click or the next timer interrupt.
  void idle();
  // The program says it is idle (INT 28h): many such calls close together
  // sleep as polling for a key does.
  void pollIdle() { notePoll(); }

  // --- Ports ----------------------------------------------------------------
  bool portIn(std::uint16_t port, std::uint8_t& value);
  bool portOut(std::uint16_t port, std::uint8_t value);

  // --- Between time slices --------------------------------------------------
  // Reads the terminal, raises the timer and keyboard interrupts that are
  // due, and draws the screen when a frame is due.
  void service();
  // Draws what the program left, now.
  void present();
  BiosEnding ending() const { return ending_; }
  bool wroteSomething() const { return video_.wroteSomething(); }

  // --- DOS's console device ---------------------------------------------------
  bool keyReady() override;
  std::uint16_t readKey() override;
  void writeChar(std::uint8_t ch) override;
  int cursorColumn() override { return video_.cursorColumn(); }
  bool takeBreak() override;

  // Called for Ctrl+Z: stops zelmdos as a job; the screen is drawn anew
  // once it goes on.
  std::function<void()> onStopKey;
  // Takes the terminal the first time the program uses the screen (writes
  // video memory, calls the video BIOS) or the keys (the keyboard BIOS, the
  // mouse, DOS reading its console); false with a message when it cannot.
  // Until then nothing is drawn and no key is read. Unset: the console is
  // taken from the start.
  std::function<bool(std::string& error)> startScreen;
  // The keys are the bytes of standard input, which DOS may read as well:
  // they are read only once the program asks for a key.
  bool keysFromInput = false;
  // Output held for the standard streams is sent between time slices and
  // before the PC sleeps, so that a prompt is out before the program waits.
  StandardStreams* streams = nullptr;
  const std::string& screenError() const { return screenError_; }

  VideoBios& video() { return video_; }
  KeyboardBios& keyboard() { return keyboard_; }

 private:
  void readTerminal();
  void takeKey(BiosKey key);
  void feedKeyboard();
  // INT 9 for the code now at port 60h.
  void raiseKeyboard();
  void raiseTimer();
  void end(BiosEnding why);
  // Sleeps until input arrives or the next timer interrupt is due.
  void waitForEvent();
  // A check for a key that found none; many in a row, close together, make
  // the program idle.
  void notePoll();
  void drawFrame(bool force);
  // The program uses the screen, or the keys (which take the screen too).
  void useScreen();
  void useKeys();
  bool screenTaken() const { return screenTaken_ || !startScreen; }
  // The console's keys are read: the screen is taken, and keys that are
  // standard input's have been asked for.
  bool readsKeys() const { return screenTaken() && (keysUsed_ || !keysFromInput); }
  // The program waits for a key that can never come: the run ends.
  bool keysEnded();

  Console& console_;
  BiosCpu* cpu_ = nullptr;
  VideoBios video_;
  KeyboardBios keyboard_;
  MouseBios mouse_;
  TimerBios timer_;
  BiosEnding ending_ = BiosEnding::kNone;
  bool screenTaken_ = false;
  bool keysUsed_ = false;
  std::string screenError_;
  std::deque<std::uint16_t> typed_;  // keys not yet in the BIOS buffer
  // A key on its way through a hooked INT 9: port 60h has its make code,
  // then its break code.
  std::uint8_t port60_ = 0;
  bool breakCodeNext_ = false;
  bool keyInFlight_ = false;  // the front typed key's make code is at port 60h
  // INT 9 was raised for the code at port 60h and the handler has not yet
  // answered it: by chaining to the BIOS, or by an end of interrupt once it
  // has read the port.
  bool keyboardInService_ = false;
  bool port60Read_ = false;
  std::uint8_t picMask_ = 0;
  bool interruptRaised_ = false;  // since the last service
  std::uint64_t lastFrameMs_ = 0;
  std::uint8_t shownMode_ = 0xFF;
  int quickPolls_ = 0;
  std::chrono::steady_clock::time_point lastPoll_{};
};

}  // namespace dospc
