// A host program run as the terminal's foreground job, as a job-control
// shell runs a command: every run path (programs, the command processor, an
// emulator) starts its child through here.
#pragma once

#include <string>
#include <vector>

namespace job {

// How a job went: it started and ended with `status`, or it could not start
// for the host error `startError`.
struct Result {
  int startError = 0;  // errno of the failed start (0: the program ran)
  int status = 0;      // exit code, or 128 + the signal that ended it
};

// Runs argv (argv[0] the host file; one without a "#!" line or a binary
// format is run by /bin/sh) with the environment `env`, PWD set to
// `directory`, in that directory, and waits for it. The child and everything
// it starts form a process group of their own, the terminal's foreground
// group while it runs, so that Ctrl+C and Ctrl+\ reach it and never the
// shell; a SIGTERM or SIGHUP that ends the shell meanwhile is passed to the
// whole group. When the job stops (Ctrl+Z), the shell takes the terminal
// back and stops as well; continued, it gives the terminal to the job again
// and continues it. On return the terminal is the shell's again.
// The child gets SIGHUP when the shell dies, even by SIGKILL, so that it
// does not go on alone with the terminal; a shell gone before the child's
// program started leaves it unstarted; the shell's id is in the child's
// environment for a PC further down to watch (shell_watch.hpp). The
// descriptors `inherited`, the shell's (close-on-exec, as all of them), stay
// open in the child under their numbers.
Result RunForegroundJob(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& directory, const std::vector<int>& inherited = {});

// The environment with PWD naming `directory`, in place of any PWD it had.
std::vector<std::string> WithWorkingDirectory(std::vector<std::string> env,
                                              const std::string& directory);

}  // namespace job
