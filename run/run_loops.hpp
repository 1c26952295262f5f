#pragma once

#include <string_view>

struct Shell;

void ItemRunLoop(Shell& shell);
void LinkRunLoop(Shell& shell);
void RunUnswapped(Shell& shell, std::string_view command, std::string_view returnDirectory,
                  char pause);
// When the last run could not start because the machine lacks something the
// user can add (the DOS emulator, a display for it), says so in a box and
// returns true; such a run is not tried again another way.
bool ShowRunProblem(Shell& shell);
