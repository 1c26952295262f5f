// One DOS program run on the PC, drawn on a console: the CPU, the BIOS, DOS
// and the program's process put together, and how the run ended.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/dos/dos.hpp"
#include "platform/standard_streams.hpp"

namespace dospc {

// What a program that asked for a graphics screen ends with; for the shell's
// box, with the shell's setting that gives it one (DOSBox, with a display).
inline constexpr const char* kNeedsGraphics = "the program needs a graphics screen";
inline constexpr const char* kNeedsGraphicsForShell =
    "the program needs a graphics screen: ZELM_DOS_EMULATOR=dosbox";

struct TerminalOutcome {
  int status = 0;
  // Empty when the program ended as programs do; "graphics" when it asked
  // for a graphics mode before it wrote anything; otherwise "error: " and why.
  std::string report;
};

// The status a run ended with Ctrl+\ gives, as a host program's that the
// terminal's quit key ended.
constexpr int kQuitStatus = 131;
constexpr int kAbnormalStatus = 2;

// What the program ends with when it waits for a key after the last one
// that standard input held.
inline constexpr const char* kKeysEndedMessage =
    "the program waits for a key after the end of its input";

// Where the PC meets the host.
struct PcDevices {
  Console& console;
  // DOS's standard handles where they are files or pipes; null: all are the console.
  StandardStreams* streams = nullptr;
  // Takes the console's terminal at the program's first use of the screen or
  // the keys (Bios::startScreen); unset: taken from the start.
  std::function<bool(std::string& error)> startScreen;
  bool keysFromInput = false;       // the console's keys are standard input's bytes
  std::function<void()> stopAsJob;  // Ctrl+Z
};

// Runs the program (its full DOS name) with the command tail (code page 437,
// without the CR) and the environment ProgramEnvironment makes with the
// variables set (NAME=VALUE).
TerminalOutcome RunInTerminal(const PcDevices& devices, dos::Dos& dos, const std::string& dosName,
                              const std::string& tail,
                              const std::vector<std::string>& setVariables = {});
// Runs a command line (what follows /C, any length) on the PC's command
// processor; its return code is the last program's.
TerminalOutcome RunCommandInTerminal(const PcDevices& devices, dos::Dos& dos,
                                     const std::string& line,
                                     const std::vector<std::string>& setVariables = {});

}  // namespace dospc
