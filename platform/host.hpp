// Starting the emulated machine on the host: the terminal, the machine
// settings, the DOS view of the file system, and giving everything back.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Machine;

// Runs `program` on a machine built from the host process. Returns the exit
// status: the program's, or 2 when the machine cannot start (standard input or
// output not a terminal, an unusable machine setting), with one line on
// standard error saying why.
int RunOnHost(int argc, char** argv,
              const std::function<int(Machine&, const std::vector<std::string>&)>& program);
