// The configuration record, byte for byte as ZELMMENU.CFG holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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
// The file's layout: every field at its offset, the record its bytes.
static_assert(sizeof(ConfigRecord) == 262);
static_assert(std::is_trivially_copyable_v<ConfigRecord> &&
              std::is_standard_layout_v<ConfigRecord>);
static_assert(offsetof(ConfigRecord, FrameColour) == 0);
static_assert(offsetof(ConfigRecord, TextColour) == 1);
static_assert(offsetof(ConfigRecord, ScrollBarColour) == 2);
static_assert(offsetof(ConfigRecord, LeftMargin) == 3);
static_assert(offsetof(ConfigRecord, TopMargin) == 4);
static_assert(offsetof(ConfigRecord, ColumnCount) == 5);
static_assert(offsetof(ConfigRecord, FrameMenuWindow) == 6);
