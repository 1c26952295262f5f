#include "platform/host/headless_console.hpp"

#include <time.h>

#include <cerrno>

#include "platform/host/host_clock.hpp"

BiosKey KeyForByte(std::uint8_t byte) {
  switch (byte) {
    case 0:
      return BiosKey{0x03, 0};  // Ctrl+2, the key that gives a NUL
    case 8:
      return keys::kBackspace;
    case 9:
      return keys::kTab;
    case 10:
    case 13:
      return keys::kEnter;
    case 27:
      return keys::kEsc;
    default:
      break;
  }
  if (byte >= 1 && byte <= 26) return keys::Ctrl(static_cast<char>('a' + byte - 1));
  return keys::Char(byte);
}

bool HeadlessConsole::nextByte(std::uint8_t& byte, bool wait) {
  if (ended_ || !streams_.redirected(StandardStreams::kInput)) {
    ended_ = true;
    return false;
  }
  for (;;) {
    if (!wait && !streams_.inputWaiting(0)) return false;
    if (!streams_.peek(byte)) {
      ended_ = true;
      return false;
    }
    if (!(afterCr_ && byte == '\n')) return true;
    afterCr_ = false;
    std::uint32_t got = 0;
    streams_.read(&byte, 1, got);  // the LF of a CR LF: no key of its own
  }
}

bool HeadlessConsole::keysEnded() {
  std::uint8_t byte = 0;
  // Told without waiting: input that has not come yet may still come.
  if (!ended_) nextByte(byte, false);
  return ended_;
}

bool HeadlessConsole::keyWaiting() {
  std::uint8_t byte = 0;
  return nextByte(byte, false);
}

BiosKey HeadlessConsole::readKey() {
  std::uint8_t byte = 0;
  if (!nextByte(byte, true)) return keys::kEsc;  // the caller has asked keysEnded
  std::uint32_t got = 0;
  streams_.read(&byte, 1, got);
  afterCr_ = byte == '\r';
  return KeyForByte(byte);
}

bool HeadlessConsole::waitEvent(int timeout_ms) {
  if (keyWaiting()) return true;
  if (ended_) {
    delayMs(timeout_ms < 0 ? 0 : timeout_ms);
    return false;
  }
  return streams_.inputWaiting(timeout_ms) && keyWaiting();
}

std::uint64_t HeadlessConsole::nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

void HeadlessConsole::delayMs(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

LocalTime HeadlessConsole::localTime() {
  return HostLocalTime();
}
