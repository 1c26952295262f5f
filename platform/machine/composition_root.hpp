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

class Console;
class StandardStreams;
struct MachineSettings;
namespace dos {
class Dos;
}

// What the PC that runs DOS programs gets from the host: the machine
// settings, the DOS view of the file system (the host's working directory
// as the current one), the standard streams, and the console.
struct PcHostSession {
  const MachineSettings& settings;
  dos::Dos& dos;
  StandardStreams& streams;
  // The console, made once the program is known to be there: the terminal
  // (standard input and output, or else the controlling terminal), not yet
  // taken; with no terminal at all, one that draws nothing and reads the
  // keys from standard input.
  std::function<Console&()> console;
  // True when that console has no terminal: its keys are standard input's.
  std::function<bool()> keysFromInput;
  // Takes the terminal for the screen (raw mode, the alternate screen), the
  // first time the program uses the screen or the keys; false with a message
  // when it cannot. What the screen shows at the end, and the rows scrolled
  // off its top, stay on the terminal as text.
  std::function<bool(std::string& error)> startScreen;
  // Stops the process as a job (Ctrl+Z); the screen is drawn anew after.
  std::function<void()> stopAsJob;
  // False when whoever started the PC has warned of the terminal itself
  // (the shell, which asks for a report): an unknown TERM is then not told
  // again when the screen is taken.
  bool& warnOfTerminal;
  // True when the terminal is to keep the last screen as the program left
  // it, colours too (for the shell's prompt over it), not as lines of text
  // after the rows scrolled off its top. Set before the console is made.
  bool& keepScreen;
};

// Runs `program` with a session built from the host process; the terminal
// is given back and the output streams flushed before this returns. Returns
// the program's status, or 2 when a machine setting cannot be used, with one
// line on standard error that begins with `name`.
int RunPcOnHost(const char* name, const std::function<int(PcHostSession&)>& program);
