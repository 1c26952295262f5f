#include "platform/dos/dos_names.hpp"

#include "platform/ascii.hpp"

namespace dos {

Device DeviceOf(std::string_view dosName) {
  std::size_t slash = dosName.find_last_of("\\/:");
  std::string_view base = slash == std::string_view::npos ? dosName : dosName.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  struct Name {
    std::string_view name;
    Device device;
  };
  static constexpr Name kNames[] = {
      {"CON", Device::kCon},  {"NUL", Device::kNul},  {"PRN", Device::kPrn},
      {"LPT1", Device::kPrn}, {"LPT2", Device::kPrn}, {"LPT3", Device::kPrn},
      {"AUX", Device::kAux},  {"COM1", Device::kAux}, {"COM2", Device::kAux},
      {"COM3", Device::kAux}, {"COM4", Device::kAux}, {"CLOCK$", Device::kClock},
  };
  for (const Name& n : kNames) {
    if (EqualNoCaseAscii(base, n.name)) return n.device;
  }
  return Device::kNone;
}

}  // namespace dos
