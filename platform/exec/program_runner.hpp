// Running programs for the DOS side: a DOS program name and command tail
// become a host child (a host program, a POSIX shell's line, a DOS program on
// the built-in PC or in the DOS emulator), run as the terminal's foreground
// job with the console handed over. The runner reads names, the environment
// and the current directory through the DOS services it is given, and a
// shell line may change that directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.hpp"

namespace dos {

// What the line in a command processor's "/C line" means. A line that the
// shell builds from menu fields has DOS meaning: its words reach the program
// as in a direct run, and only <, >, >> and | are redirections and pipes. A
// line that the user types for the host shell is a host command line, with
// its DOS-path words in host form.
enum class LineMeaning : std::uint8_t { kDos, kHost };

// The DOS emulator that runs DOS programs (MZ executables, .COM and .BAT files
// that are no host programs): a machine setting.
struct DosEmulator {
  // "builtin": the project's own PC (zelmdos), batch files on its command
  // interpreter, DOSBox for graphics programs; "dosbox", another name on
  // PATH or an absolute path: that emulator for every DOS program; empty:
  // none.
  std::string program = "builtin";
  bool configSet = false;  // a configuration of the user's was named
  std::string config;      // its host path; empty: none, not even the usual one
};

struct ExecResult {
  Error error = Error::kOk;  // kOk: the child was started and has ended
  int exitStatus = 0;
};

class ProgramRunner {
 public:
  explicit ProgramRunner(Dos& dos) : dos_(dos) {}
  Dos& dos() const { return dos_; }
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  // Loads and runs a program: DOS path and command tail (without count). The
  // console is handed to the child around the run, which is the terminal's
  // foreground job. A COMSPEC that names a POSIX shell, given "/C line", runs
  // `sh -c` on the line in host form, with the meaning given, and keeps the
  // directory the line ends in.
  ExecResult execute(std::string_view program, std::string_view tail,
                     LineMeaning meaning = LineMeaning::kDos);
  // Called around every child's run (the console's suspend and resume).
  std::function<void()> beforeChild;
  std::function<void()> afterChild;
  // The emulator for DOS programs.
  DosEmulator emulator;
  // Why the last run could not start, in words for the user, when the machine
  // lacks something the user can add (the DOS emulator, a display for it);
  // empty otherwise. Taking it clears it.
  std::string takeRunProblem();

 private:
  // Runs a host program with the console handed over, in `directory`: the
  // one step that starts every child, the emulator's included. The
  // descriptors `inherited` stay open in the child.
  ExecResult runHostProgram(const std::vector<std::string>& argv, const std::string& directory,
                            const std::vector<int>& inherited = {});
  // A command processor line given to a POSIX shell.
  ExecResult runShellLine(const std::string& shellFile, const std::string& line,
                          LineMeaning meaning, const std::string& batchShell);
  // The host directory a child starts in: the current one, or its drive's
  // root when that has no host path.
  std::string childDirectory() const;
  // A DOS program file and its command tail, run on the built-in PC or in the
  // DOS emulator, as the machine setting chooses.
  ExecResult runDosProgram(const std::string& hostFile, std::string_view tail);
  // The run on the built-in PC; false when it cannot run there (no PC
  // program, or the program asked for a graphics screen before it showed
  // anything) and the emulator is to have it.
  bool runOnBuiltinPc(const std::string& hostFile, std::string_view tail, ExecResult& ran);
  ExecResult runInEmulator(const std::string& name, const std::string& hostFile,
                           std::string_view tail);
  // The PC's words for the DOS programs within a command line: zelmdos and
  // its options; none, with the reason in `whyNot`, when the machine setting
  // chooses another emulator or no PC is found.
  std::vector<std::string> pcForLines(std::string& whyNot) const;

  Dos& dos_;
  std::string runProblem_;
};

}  // namespace dos
