// The PC's console when the process has no terminal at all: nothing is
// drawn, and the keys are the bytes of standard input.
#pragma once

#include "platform/console.hpp"
#include "platform/standard_streams.hpp"

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(StandardStreams& streams) : streams_(streams) {}

  void flush() override {}
  bool keyWaiting() override;
  // A byte as the key that types it: LF and CR are Enter (CR LF is one),
  // control characters their Ctrl+letter.
  BiosKey readKey() override;
  bool waitEvent(int timeout_ms) override;
  std::uint64_t nowMs() override;
  void delayMs(int ms) override;
  LocalTime localTime() override;
  void suspend() override {}
  void resume() override {}
  bool keysEnded() override;

 private:
  // True when the next byte is there; false at the end of the input, or
  // without `wait` when none has come yet.
  bool nextByte(std::uint8_t& byte, bool wait);
  StandardStreams& streams_;
  bool ended_ = false;
  bool afterCr_ = false;  // an LF straight after a CR is that CR's line end
};

// The key that typing the byte gives on a PC.
BiosKey KeyForByte(std::uint8_t byte);
