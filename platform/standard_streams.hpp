// The process's standard input, output and error as the PC's DOS uses them:
// each one that is a file or a pipe, not a terminal, is DOS's handle 0, 1
// or 2 itself, and its bytes pass unchanged.
#pragma once

#include <cstdint>

class StandardStreams {
 public:
  enum Stream : int { kInput = 0, kOutput = 1, kError = 2 };

  virtual ~StandardStreams() = default;
  // True when the stream is a file or a pipe; false when it is a terminal
  // (DOS then has the PC's console there).
  virtual bool redirected(Stream stream) const = 0;
  // Up to `size` bytes of the input, waiting for the first; `got` is 0 at
  // its end. False when it cannot be read.
  virtual bool read(std::uint8_t* data, std::uint32_t size, std::uint32_t& got) = 0;
  // The next byte of the input without taking it, waiting for it; false at
  // the end of the input (or when it cannot be read).
  virtual bool peek(std::uint8_t& byte) = 0;
  // Waits up to timeoutMs (0: not at all, -1: no limit) until a byte of
  // the input, or its end, can be read at once.
  virtual bool inputWaiting(int timeoutMs) = 0;
  // Writes to the output or the error stream; the bytes taken (fewer only
  // when the file cannot take more, as on a full disk).
  virtual std::uint32_t write(Stream stream, const std::uint8_t* data, std::uint32_t size) = 0;
  // Sends what is held for the output and error streams.
  virtual void flush() = 0;
};
