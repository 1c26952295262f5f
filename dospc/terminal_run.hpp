// One DOS program run on the PC, drawn on a console: the CPU, the BIOS, DOS
// and the program's process put together, and how the run ended.
#pragma once

#include <functional>
#include <string>

#include "platform/console.hpp"
#include "platform/dos/dos.hpp"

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

// Runs the program (its full DOS name) with the command tail (code page 437,
// without the CR); Ctrl+Z calls stopAsJob.
TerminalOutcome RunInTerminal(Console& console, dos::Dos& dos, const std::string& dosName,
                              const std::string& tail, const std::function<void()>& stopAsJob);
// Runs a command line (what follows /C, any length) on the PC's command
// processor; its return code is the last program's.
TerminalOutcome RunCommandInTerminal(Console& console, dos::Dos& dos, const std::string& line,
                                     const std::function<void()>& stopAsJob);

}  // namespace dospc
