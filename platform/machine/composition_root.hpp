// Starting the emulated machine on the host: the terminal, the machine
// settings, the DOS view of the file system, and giving everything back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/menu_home.hpp"

struct Machine;

// What the program run on the host tells the platform about itself.
struct HostProgram {
  // The text that the command line asks for instead of a run (a usage, the
  // version), written to standard output; empty for a run.
  std::function<std::string(const std::vector<std::string>&)> informationText;
  // Where its home is kept, so that it is chosen before the machine starts.
  MenuLayout menus;
  // The program itself; returns the exit status.
  std::function<int(Machine&, const std::vector<std::string>&)> run;
};

// Runs the program on a machine built from the host process. Returns the exit
// status: the program's, or 2 when the machine cannot start (standard input or
// output not a terminal, an unusable machine setting), with one line on
// standard error saying why. Lines the program left for the end (see
// cleanup::AddEndNote) follow on standard error once the terminal is back.
int RunOnHost(int argc, char** argv, const HostProgram& program);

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
  // input and output are not a terminal that can draw the screen. `warning`
  // gets a line to show before the screen opens (an unknown TERM), or none.
  std::function<TerminalConsole*(std::string& error, std::string& warning)> openConsole;
  // Stops the process as a job (Ctrl+Z); the screen is drawn anew after.
  std::function<void()> stopAsJob;
};

// Runs `program` with a session built from the host process; the terminal
// is given back before this returns. Returns the program's status, or 2 when
// a machine setting cannot be used, with one line on standard error that
// begins with `name`.
int RunPcOnHost(const char* name, const std::function<int(PcHostSession&)>& program);
