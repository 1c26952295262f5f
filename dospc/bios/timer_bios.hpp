// The clock side of the PC: the timer chip's channel 0 that raises IRQ0 18.2
// times a second (or faster, when a program reprograms it), the tick count in
// the BIOS data area, INT 1Ah's clock, INT 11h and INT 12h, and the system
// control port 61h (the speaker stays silent).
#pragma once

#include <array>
#include <cstdint>

#include "dospc/cpu/cpu_state.hpp"
#include "platform/console.hpp"

namespace dospc {

class TimerBios {
 public:
  static constexpr std::uint32_t kTicksPerDay = 0x1800B0;

  explicit TimerBios(Memory& memory) : memory_(memory) {}

  // The tick count from the time of day; the timer's clock starts at nowMs.
  void start(const LocalTime& now, std::uint64_t nowMs);
  // Timer interrupts that have come due by nowMs and are not yet raised.
  int interruptsDue(std::uint64_t nowMs);
  // Milliseconds from nowMs until the next timer interrupt is due.
  int msToNextInterrupt(std::uint64_t nowMs) const;
  // What the BIOS's own timer interrupt does: one tick more, past midnight
  // back to 0 with the midnight flag set.
  void tick();

  void int1A(Registers& r, const LocalTime& now);
  void int11(Registers& r) const;
  void int12(Registers& r) const;

  bool ownsPort(std::uint16_t port) const { return (port >= 0x40 && port <= 0x43) || port == 0x61; }
  std::uint8_t portIn(std::uint16_t port, std::uint64_t nowMs);
  void portOut(std::uint16_t port, std::uint8_t value, std::uint64_t nowMs);

 private:
  struct Channel {
    std::uint16_t reload = 0;  // 0 counts 65536
    std::uint16_t latched = 0;
    bool isLatched = false;
    bool lowNext = true;      // the next byte read or written is the low one
    std::uint8_t access = 3;  // 1 low byte, 2 high byte, 3 low then high
    std::uint8_t writtenLow = 0;
  };
  std::uint32_t period(const Channel& c) const { return c.reload == 0 ? 65536u : c.reload; }
  std::uint64_t pitCounts(std::uint64_t nowMs) const;  // input clocks since the base
  std::uint16_t count(int channel, std::uint64_t nowMs);
  void rebase(std::uint64_t nowMs);

  Memory& memory_;
  std::array<Channel, 3> channels_{};
  std::uint64_t baseMs_ = 0;     // when channel 0 last took its reload value
  std::uint64_t raised_ = 0;     // interrupts raised since the base
  std::uint16_t lastCount_ = 0;  // so that each read sees the counter move
  std::uint8_t port61_ = 0;
  unsigned port61Reads_ = 0;
};

}  // namespace dospc
