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

class TerminalConsole;
struct MachineSettings;
namespace dos {
class Dos;
}

// What the PC that runs DOS programs gets from the host: the machine
// settings, the DOS view of the file system (the host's working directory
// as the current one), and the terminal, opened only once the program is
// known to be there.
struct PcHostSession {
  const MachineSettings& settings;
  dos::Dos& dos;
  // The terminal console, started; nullptr with a message when standard
  // input and output are not a terminal that can draw the screen.
  std::function<TerminalConsole*(std::string& error)> openConsole;
  // Stops the process as a job (Ctrl+Z); the screen is drawn anew after.
  std::function<void()> stopAsJob;
};

// Runs `program` with a session built from the host process; the terminal
// is given back before this returns. Returns the program's status, or 2 when
// a machine setting cannot be used, with one line on standard error that
// begins with `name`.
int RunPcOnHost(const char* name, const std::function<int(PcHostSession&)>& program);
