// Loads any bytes as ZELMMENU.CFG, and now and then runs the configuration
// editor over them with a few keys. A file of at least one record is applied as
// its first 262 bytes (the top margin raised to 2); a shorter or missing one
// leaves the settings as they were. Loading changes neither the file's bytes nor
// its attributes. The editor leaves either the file as it was or exactly one
// record, the one in memory, and no other file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "config/config_record.hpp"
#include "config/configuration.hpp"
#include "fuzz/fuzz_shell.hpp"

namespace {

using fuzz::Check;

constexpr const char* kHostName = "ZELMMENU.CFG";

// Keys that move through, change and end the form.
constexpr BiosKey kKeys[] = {keys::kTab,       keys::kShiftTab,  keys::kUp,        keys::kDown,
                             keys::kLeft,      keys::kRight,     keys::kHome,      keys::kEnd,
                             keys::kBackspace, keys::kDel,       keys::kIns,       keys::kEnter,
                             keys::kF1,        keys::kF2,        keys::kCtrlEnter, keys::Ctrl('k'),
                             keys::Char('d'),  keys::Char('q'),  keys::Char('0'),  keys::Char('1'),
                             keys::Char('5'),  keys::Char('9'),  keys::Char('n'),  keys::Char('y'),
                             keys::kSpace,     keys::Char(0xB0), keys::Ctrl('y'),  keys::kAltS};

void CheckApplied(const Shell& shell, const ConfigRecord& file) {
  ConfigRecord applied = file;
  if (applied.TopMargin < 2) applied.TopMargin = 2;
  Check(std::memcmp(&shell.configRecord, &applied, sizeof applied) == 0);
  Check(shell.ListColumns == file.ColumnCount);
  Check(shell.ListLeft == file.LeftMargin);
  Check(shell.ListTop == applied.TopMargin);
  std::uint8_t frame = file.FrameMenuWindow == "N" ? 0 : file.FrameColour;
  PickColours wanted{file.TextColour,      frame, shell.colours.HighlightAttr,
                     file.ScrollBarColour, 14,    112};
  Check(shell.colours.ItemListColours == wanted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzShell& fs = fuzz::TheShell();
  Shell& shell = fs.fresh();
  fuzz::Input input(data, size);
  std::uint8_t flags = input.byte();
  std::uint8_t attributes = (flags & 0x07) | dos::attr::kArchive;
  bool missing = (flags & 0x08) != 0;
  bool edit = (flags & 0x10) != 0;
  std::size_t keyCount = input.byte() % 24;
  std::string_view keyBytes = input.take(keyCount);
  std::string bytes(input.rest());
  if (!missing) {
    fs.write(kHostName, bytes);
    Check(dos::Ok(shell.dos.setAttributes(kHostName, attributes)));
  }

  const ColourScheme coloursBefore = shell.colours;
  const std::uint8_t h = shell.colours.HighlightAttr;
  LoadConfiguration(shell);
  Check(shell.colours.LinkListColours == PickColours{7, 15, h, h, 7, 112});
  bool holdsRecord = !missing && bytes.size() >= sizeof(ConfigRecord);
  if (holdsRecord) {
    ConfigRecord file{};
    std::memcpy(&file, bytes.data(), sizeof file);
    CheckApplied(shell, file);
  } else {
    Check(shell.ListColumns == 3 && shell.ListLeft == 23 && shell.ListTop == 3);
    Check(shell.colours.ItemListColours == coloursBefore.ItemListColours);
  }
  if (missing) {
    Check(fs.names().empty());
  } else {
    Check(fs.read(kHostName) == bytes);
    std::uint8_t now = 0;
    Check(dos::Ok(shell.dos.getAttributes(kHostName, now)) && now == attributes);
  }
  if (!edit) return 0;

  ScriptedConsole& console = fs.console();
  for (char k : keyBytes) {
    console.pushKey(kKeys[static_cast<std::uint8_t>(k) % std::size(kKeys)]);
  }
  // However the form ends up, F2 and then Esc leave it.
  console.pushKey(keys::kF2);
  for (int i = 0; i < 8; ++i) console.pushKey(keys::kEsc);
  ConfigurationEditor(shell);
  fs.drainKeys();

  Check(shell.windows.count() == 0);
  Check(fs.names() == std::vector<std::string>{kHostName});
  std::string after = fs.read(kHostName);
  std::string before = missing ? std::string() : bytes;
  if (after != before) {
    // Saved: one record, the one the editor held, read back at once.
    Check(after.size() == sizeof(ConfigRecord));
    ConfigRecord file{};
    std::memcpy(&file, after.data(), sizeof file);
    CheckApplied(shell, file);
  }
  std::uint8_t now = 0;
  Check(dos::Ok(shell.dos.getAttributes(kHostName, now)));
  Check(now == (missing ? 0 : attributes));
  return 0;
}
