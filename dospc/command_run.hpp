// Runs a command line on the PC's command processor with no terminal: keys
// come from a script, what reaches the console is kept. For tests and tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dospc/cpu/pc.hpp"
#include "platform/dos/dos.hpp"

namespace dospc {

struct CommandRequest {
  std::string line;  // what follows /C, any length
  std::vector<std::string> variables = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "PROMPT=$P$G"};
  // Typed in order: 03h is Ctrl+C, 1Ch is Ctrl+\ (the PC stops at once).
  std::string keys;
  // The keys arrive only after DOS has looked for Ctrl+C this many times,
  // as keys typed while a batch file runs on; FFh in the keys holds those
  // after it back as long again.
  int keysAfterChecks = 0;
};

struct CommandResult {
  bool loaded = false;
  PcEnding ending = PcEnding::kFault;
  int exitCode = 0;
  std::string output;   // every byte written to the console device
  std::string message;  // why the run ended abnormally; empty for an exit
};

CommandResult RunCommandLine(dos::Dos& dos, const CommandRequest& request);

}  // namespace dospc
