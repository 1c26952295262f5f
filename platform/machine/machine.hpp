// The emulated PC: console, DOS, heap, EMS and XMS, and the toolkit's screen,
// built once per run from the machine settings.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/dos/dos.hpp"
#include "platform/exec/program_runner.hpp"
#include "platform/memory/ems.hpp"
#include "platform/memory/heap.hpp"
#include "platform/memory/xms.hpp"
#include "platform/toolkit/crt.hpp"

struct MachineSettings {
  std::map<char, std::string> drives{{'C', "/"}};  // ZELM_DRIVE_<letter>
  bool adapterSet = false;                         // ZELM_ADAPTER given
  std::string adapter;                             // its value
  std::size_t heapKb = 512;                        // ZELM_HEAP_KB
  std::size_t emsKb = 4096;                        // ZELM_EMS_KB
  std::size_t xmsKb = 16384;                       // ZELM_XMS_KB
  dos::DosEmulator dosEmulator;                    // ZELM_DOS_EMULATOR, ZELM_DOS_CONFIG
};

// Reads the ZELM_* settings from "NAME=value" strings. On a value that cannot
// be used, returns false with a one-line message that names the setting.
bool ReadMachineSettings(const std::vector<std::string>& environment, MachineSettings& settings,
                         std::string& error);

// The display adapter's driver number by the BGI numbering: the setting's name
// when given (0 for an empty or unknown name), else 5 (EGA/VGA MONO) when
// monochrome is asked for or the terminal has fewer than 8 colours, else 9 (VGA).
int AdapterDriverNumber(const MachineSettings& settings, bool noColour, int terminalColours);

struct Machine {
  Machine(Console& console, const MachineSettings& settings, dos::Dos dosServices,
          int adapterDriver);
  Machine(const Machine&) = delete;  // the runner holds the DOS services by reference
  Machine& operator=(const Machine&) = delete;

  Console& console;
  MachineSettings settings;
  Crt crt;
  dos::Dos dos;
  dos::ProgramRunner runner;  // runs programs over `dos`
  Arena heap;
  EmsManager ems;
  XmsDriver xms;
  int adapterDriver;  // what the display-adapter detection reports
};
