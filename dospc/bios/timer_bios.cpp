#include "dospc/bios/timer_bios.hpp"

#include "dospc/bios/bios_data.hpp"

namespace dospc {

namespace {
constexpr std::uint64_t kPitHz = 1193182;

std::uint8_t Bcd(int value) {
  return static_cast<std::uint8_t>((value / 10 % 10) << 4 | value % 10);
}
}  // namespace

void TimerBios::start(const LocalTime& now, std::uint64_t nowMs) {
  std::uint64_t hundredths =
      ((static_cast<std::uint64_t>(now.hour) * 60 + now.minute) * 60 + now.second) * 100 +
      now.hundredths;
  auto ticks = static_cast<std::uint32_t>(hundredths * kPitHz / 65536 / 100);
  bda::Set16(memory_, bda::kTicks, static_cast<std::uint16_t>(ticks));
  bda::Set16(memory_, bda::kTicks + 2, static_cast<std::uint16_t>(ticks >> 16));
  bda::Set8(memory_, bda::kMidnight, 0);
  channels_ = {};
  rebase(nowMs);
}

void TimerBios::rebase(std::uint64_t nowMs) {
  baseMs_ = nowMs;
  raised_ = 0;
}

std::uint64_t TimerBios::pitCounts(std::uint64_t nowMs) const {
  return (nowMs - baseMs_) * kPitHz / 1000;
}

int TimerBios::interruptsDue(std::uint64_t nowMs) {
  std::uint64_t due = pitCounts(nowMs) / period(channels_[0]);
  if (due <= raised_) return 0;
  std::uint64_t late = due - raised_;
  raised_ = due;
  // After a long stop (the job was stopped, the host was busy) the missed
  // ticks are not all raised in a burst: a few, and the clock goes on.
  return late > 4 ? 4 : static_cast<int>(late);
}

int TimerBios::msToNextInterrupt(std::uint64_t nowMs) const {
  std::uint64_t next = (raised_ + 1) * period(channels_[0]);
  std::uint64_t now = pitCounts(nowMs);
  if (next <= now) return 0;
  return static_cast<int>(((next - now) * 1000 + kPitHz - 1) / kPitHz);
}

void TimerBios::tick() {
  std::uint32_t ticks = bda::Get16(memory_, bda::kTicks) |
                        static_cast<std::uint32_t>(bda::Get16(memory_, bda::kTicks + 2)) << 16;
  if (++ticks >= kTicksPerDay) {
    ticks = 0;
    bda::Set8(memory_, bda::kMidnight, 1);
  }
  bda::Set16(memory_, bda::kTicks, static_cast<std::uint16_t>(ticks));
  bda::Set16(memory_, bda::kTicks + 2, static_cast<std::uint16_t>(ticks >> 16));
}

void TimerBios::int1A(Registers& r, const LocalTime& now) {
  switch (r.ah()) {
    case 0x00:
      r.cx = bda::Get16(memory_, bda::kTicks + 2);
      r.dx = bda::Get16(memory_, bda::kTicks);
      r.setAl(bda::Get8(memory_, bda::kMidnight));
      bda::Set8(memory_, bda::kMidnight, 0);
      return;
    case 0x01:  // the PC's own count; the host's clock is not touched
      bda::Set16(memory_, bda::kTicks + 2, r.cx);
      bda::Set16(memory_, bda::kTicks, r.dx);
      bda::Set8(memory_, bda::kMidnight, 0);
      return;
    case 0x02:
      r.setCh(Bcd(now.hour));
      r.setCl(Bcd(now.minute));
      r.setDh(Bcd(now.second));
      r.setDl(0);
      r.setCarry(false);
      return;
    case 0x04:
      r.setCh(Bcd(now.year / 100));
      r.setCl(Bcd(now.year % 100));
      r.setDh(Bcd(now.month));
      r.setDl(Bcd(now.day));
      r.setCarry(false);
      return;
    case 0x03:
    case 0x05:  // setting the clock changes nothing on the host
      r.setCarry(false);
      return;
    default:
      r.setCarry(true);  // no alarm, no other clock functions
      return;
  }
}

void TimerBios::int11(Registers& r) const {
  r.ax = bda::Get16(memory_, bda::kEquipment);
}

void TimerBios::int12(Registers& r) const {
  r.ax = bda::Get16(memory_, bda::kMemoryKb);
}

std::uint16_t TimerBios::count(int channel, std::uint64_t nowMs) {
  std::uint32_t p = period(channels_[static_cast<std::size_t>(channel)]);
  auto value = static_cast<std::uint16_t>(p - pitCounts(nowMs) % p);
  // The host clock moves in milliseconds; a program reading the counter in a
  // loop still sees it count down between two reads.
  if (value == lastCount_) value = static_cast<std::uint16_t>(value - 2);
  lastCount_ = value;
  return value;
}

std::uint8_t TimerBios::portIn(std::uint16_t port, std::uint64_t nowMs) {
  if (port == 0x61) {
    // Bit 4 toggles with the memory refresh, bit 5 with channel 2's output:
    // programs that time short delays by them see both move.
    ++port61Reads_;
    return static_cast<std::uint8_t>((port61_ & 0x0F) | ((port61Reads_ & 1) << 4) |
                                     ((port61Reads_ & 2) << 4));
  }
  if (port == 0x43) return 0xFF;
  Channel& c = channels_[port - 0x40];
  std::uint16_t value = c.isLatched ? c.latched : count(port - 0x40, nowMs);
  std::uint8_t byte = 0;
  switch (c.access) {
    case 1:
      byte = static_cast<std::uint8_t>(value);
      c.isLatched = false;
      break;
    case 2:
      byte = static_cast<std::uint8_t>(value >> 8);
      c.isLatched = false;
      break;
    default:
      if (c.lowNext) {
        byte = static_cast<std::uint8_t>(value);
        c.latched = value;  // the high byte comes from the same reading
        c.isLatched = true;
      } else {
        byte = static_cast<std::uint8_t>(c.latched >> 8);
        c.isLatched = false;
      }
      c.lowNext = !c.lowNext;
  }
  return byte;
}

void TimerBios::portOut(std::uint16_t port, std::uint8_t value, std::uint64_t nowMs) {
  if (port == 0x61) {
    port61_ = value;  // the speaker's gate and data: silent
    return;
  }
  if (port == 0x43) {
    int channel = value >> 6;
    if (channel == 3) return;  // read-back: not offered
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    std::uint8_t access = (value >> 4) & 3;
    if (access == 0) {
      c.latched = count(channel, nowMs);
      c.isLatched = true;
      c.lowNext = true;
      return;
    }
    c.access = access;
    c.lowNext = true;
    c.isLatched = false;
    return;
  }
  Channel& c = channels_[port - 0x40];
  bool complete = true;
  switch (c.access) {
    case 1:
      c.reload = value;
      break;
    case 2:
      c.reload = static_cast<std::uint16_t>(value << 8);
      break;
    default:
      if (c.lowNext) {
        c.writtenLow = value;
        complete = false;
      } else {
        c.reload = static_cast<std::uint16_t>(value << 8 | c.writtenLow);
      }
      c.lowNext = !c.lowNext;
  }
  // A new rate for channel 0 counts from now on.
  if (complete && port == 0x40) rebase(nowMs);
}

}  // namespace dospc
