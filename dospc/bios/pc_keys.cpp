#include "dospc/bios/pc_keys.hpp"

namespace dospc {

std::uint16_t PcKeyCode(BiosKey key) {
  // The terminal cannot tell Ctrl+C from Ctrl+Break; DOS takes either as a
  // break, and a program reading keys sees the Ctrl+C key.
  if (key == keys::kCtrlBreak) return 0x2E03;
  if (key.scan == 0) key.scan = keys::AsciiScan(key.ch);
  return key.code();
}

}  // namespace dospc
