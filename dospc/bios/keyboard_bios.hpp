// INT 16h over the keyboard buffer in the BIOS data area: keys go in at the
// tail as they arrive, programs take them at the head, by INT 16h or by
// reading the buffer themselves.
#pragma once

#include <cstdint>
#include <optional>

#include "dospc/cpu/cpu_state.hpp"

namespace dospc {

class KeyboardBios {
 public:
  explicit KeyboardBios(Memory& memory) : memory_(memory) {}

  // An empty buffer of 16 keys at 0040:001E, no shift state.
  void reset();
  // Puts a key (scan code << 8 | character) at the tail; false when full.
  bool push(std::uint16_t key);
  std::optional<std::uint16_t> peek() const;
  std::optional<std::uint16_t> pop();
  bool full() const;

  enum class Result : std::uint8_t {
    kDone,
    kWaiting,  // a read found no key: the call is made again once one came
    kPolled,   // a check found no key
  };
  // One INT 16h call.
  Result int16(Registers& r);

 private:
  std::uint16_t advance(std::uint16_t offset) const;
  Memory& memory_;
};

}  // namespace dospc
