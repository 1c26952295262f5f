// The configuration record, byte for byte as ZELMMENU.CFG holds it.
#pragma once

#include <cstdint>

#include "platform/pstring.hpp"

struct ConfigRecord {
  std::uint8_t FrameColour = 0;
  std::uint8_t TextColour = 0;
  std::uint8_t ScrollBarColour = 0;
  std::uint8_t LeftMargin = 0;
  std::uint8_t TopMargin = 0;
  std::uint8_t ColumnCount = 0;
  PString<255> FrameMenuWindow;
};
static_assert(sizeof(ConfigRecord) == 262);

inline constexpr const char* kConfigFileName = "ZELMMENU.CFG";
