// The toolkit's run-a-command: runs a command line with the shell in memory,
// directly or through the command processor named by COMSPEC ("/C " + line).
#pragma once

#include <string_view>

#include "platform/dos/dos.hpp"

// Returns 0 when the program ran, otherwise DOS's error code.
int RunCommand(dos::Dos& dos, std::string_view commandLine, bool useCommandProcessor);
