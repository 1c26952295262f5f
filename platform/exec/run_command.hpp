// The toolkit's run-a-command: runs a command line with the shell in memory,
// directly or through the command processor named by COMSPEC ("/C " + line).
#pragma once

#include <string_view>

#include "platform/exec/program_runner.hpp"

// Returns 0 when the program ran, otherwise DOS's error code. A line that the
// user typed for the host shell is given as dos::LineMeaning::kHost.
int RunCommand(dos::ProgramRunner& runner, std::string_view commandLine, bool useCommandProcessor,
               dos::LineMeaning meaning = dos::LineMeaning::kDos);
