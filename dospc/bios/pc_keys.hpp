// Keys from the terminal as the PC's keyboard gives them: the scan code of
// the US layout for characters the terminal sends without one, Ctrl+C as the
// Ctrl+C key DOS looks for.
#pragma once

#include <cstdint>

#include "platform/keys.hpp"

namespace dospc {

std::uint16_t PcKeyCode(BiosKey key);

// The keys that zelmdos takes for itself.
constexpr BiosKey kQuitKey{0x2B, 0x1C};  // Ctrl+\: the program ends at once
constexpr BiosKey kStopKey{0x2C, 0x1A};  // Ctrl+Z: zelmdos stops as a job

}  // namespace dospc
