// The machine settings: drives, display adapter, memory sizes and the DOS
// emulator, read once from the environment.
#include <array>
#include <charconv>
#include <string_view>

#include "platform/host/host_directory.hpp"
#include "platform/machine/machine.hpp"

namespace {

// The adapter table, by driver number (index + 1).
constexpr std::array<std::string_view, 10> kAdapterNames = {
    "CGA",      "MCGA",          "EGA",     "EGA 64", "EGA/VGA MONO",
    "IBM 8514", "MONO HERCULES", "ATT 400", "VGA",    "PC 3270"};

int AdapterNumber(std::string_view name) {
  for (std::size_t i = 0; i < kAdapterNames.size(); ++i) {
    if (kAdapterNames[i] == name) return static_cast<int>(i + 1);
  }
  return 0;
}

bool ReadKilobytes(std::string_view value, std::size_t low, std::size_t high, std::size_t& out) {
  std::size_t number = 0;
  const char* end = value.data() + value.size();
  auto [stop, error] = std::from_chars(value.data(), end, number);
  if (value.empty() || error != std::errc() || stop != end || number < low || number > high) {
    return false;
  }
  out = number;
  return true;
}

std::string Quoted(std::string_view value) {
  std::string quoted(1, '\'');
  quoted += value;
  quoted += '\'';
  return quoted;
}

}  // namespace

bool ReadMachineSettings(const std::vector<std::string>& environment, MachineSettings& settings,
                         std::string& error) {
  error.clear();
  for (const std::string& entry : environment) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    std::string_view name = std::string_view(entry).substr(0, equals);
    std::string_view value = std::string_view(entry).substr(equals + 1);
    constexpr std::string_view kDrive = "ZELM_DRIVE_";
    if (name.substr(0, kDrive.size()) == kDrive) {
      std::string_view letter = name.substr(kDrive.size());
      if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') {
        error = std::string(name) + ": not a drive letter from A to Z";
        return false;
      }
      std::string resolved;
      if (!ResolveHostDirectory(std::string(value), resolved)) {
        error = std::string(name) + ": not an existing host directory: " + Quoted(value);
        return false;
      }
      settings.drives[letter[0]] = resolved;
    } else if (name == "ZELM_ADAPTER") {
      if (!value.empty() && AdapterNumber(value) == 0) {
        error = "ZELM_ADAPTER: not a display adapter name: " + Quoted(value);
        return false;
      }
      settings.adapterSet = true;
      settings.adapter = std::string(value);
    } else if (name == "ZELM_DOS_EMULATOR") {
      // A name along PATH or an absolute path; a relative path would name
      // another program in every directory.
      if (value.find('/') != std::string_view::npos && value[0] != '/') {
        error = "ZELM_DOS_EMULATOR: not a program name or an absolute path: " + Quoted(value);
        return false;
      }
      settings.dosEmulator.program = std::string(value);
    } else if (name == "ZELM_DOS_CONFIG") {
      std::string path(value);
      if (!path.empty() && !IsReadableHostFile(path)) {
        error = "ZELM_DOS_CONFIG: not a readable host file: " + Quoted(value);
        return false;
      }
      settings.dosEmulator.configSet = true;
      settings.dosEmulator.config = path;
    } else if (name == "ZELM_HEAP_KB") {
      if (!ReadKilobytes(value, 16, 65536, settings.heapKb)) {
        error = "ZELM_HEAP_KB: not a number of kilobytes from 16 to 65536: " + Quoted(value);
        return false;
      }
    } else if (name == "ZELM_EMS_KB" || name == "ZELM_XMS_KB") {
      std::size_t& size = name == "ZELM_EMS_KB" ? settings.emsKb : settings.xmsKb;
      if (!ReadKilobytes(value, 0, 1048576, size)) {
        error =
            std::string(name) + ": not a number of kilobytes from 0 to 1048576: " + Quoted(value);
        return false;
      }
    }
  }
  return true;
}

int AdapterDriverNumber(const MachineSettings& settings, bool noColour, int terminalColours) {
  if (settings.adapterSet) return AdapterNumber(settings.adapter);
  if (noColour || terminalColours < 8) return 5;
  return 9;
}
