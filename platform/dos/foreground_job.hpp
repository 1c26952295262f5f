// A host program run as the terminal's foreground job, as a job-control
// shell runs a command: every run path (programs, the command processor, an
// emulator) starts its child through here.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/dos.hpp"

namespace dos {

// Runs argv (argv[0] the host file; one without a "#!" line or a binary
// format is run by /bin/sh) with the environment `env` in `directory`, and
// waits for it. The child and everything it starts form a process group of
// their own, the terminal's foreground group while it runs, so that Ctrl+C
// and Ctrl+\ reach it and never the shell; a SIGTERM or SIGHUP that ends the
// shell meanwhile is passed to the whole group. When the job stops (Ctrl+Z),
// the shell takes the terminal back and stops as well; continued, it gives
// the terminal to the job again and continues it. On return the terminal is
// the shell's again. The error is kOk when the program was started; the
// status is its exit code, or 128 + the signal that ended it.
ExecResult RunForegroundJob(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, const std::string& directory);

// The code that load-and-execute gives for a host errno.
Error ExecError(int error);

}  // namespace dos
