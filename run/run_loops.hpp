// The run loops of menu items and linked items: a chooser's answer turned into
// a run and back to the list, and a run through the command processor with
// the shell kept in memory.
#pragma once

#include <string_view>

struct Shell;

void ItemRunLoop(Shell& shell);
void LinkRunLoop(Shell& shell);
void RunUnswapped(Shell& shell, std::string_view command, std::string_view returnDirectory,
                  char pause);
