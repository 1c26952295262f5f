// A PC started further down from the shell (inside a command processor
// line, a grandchild of the shell) ends when the shell dies, as a direct
// child of the shell does by the signal its parent's death sends it.
#pragma once

#include <string>
#include <vector>

namespace job {

// The environment with the shell's own process id in it, in place of any
// shell's id it had, for every child the shell starts.
std::vector<std::string> WithShellToWatch(std::vector<std::string> env);

// When the environment names the shell that started this process's job,
// watches it: the process gets SIGHUP when the shell ends, or at once when
// it has ended already. The name is taken out of the environment, so that
// nothing this process starts sees it. Call it with the SIGHUP handling in
// place, or first of all (a SIGHUP then ends the process before it did
// anything).
void EndWithTheShell();

}  // namespace job
