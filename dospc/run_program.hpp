// Runs a DOS program on the PC with no terminal: keys come from a script,
// what it writes to the console is kept. For tests, fuzzing and tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dospc/cpu/pc.hpp"
#include "platform/dos/dos.hpp"

namespace dospc {

struct RunRequest {
  std::string program;  // a DOS name on the Dos's drives
  std::string tail;     // the PSP tail exactly (a blank first, as a command processor gives it)
  std::vector<std::string> variables = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "PROMPT=$P$G"};
  std::string keys;  // typed in order; 03h is Ctrl+C
};

struct RunResult {
  bool loaded = false;  // false: the program could not start (message says why)
  PcEnding ending = PcEnding::kFault;
  int exitCode = 0;
  std::string output;   // every byte written to the console device
  std::string message;  // why the run ended abnormally; empty for an exit
};

RunResult RunProgram(dos::Dos& dos, const RunRequest& request);

}  // namespace dospc
