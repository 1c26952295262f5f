#pragma once

#include <string_view>

struct Shell;

void ItemRunLoop(Shell& shell);
void LinkRunLoop(Shell& shell);
void RunUnswapped(Shell& shell, std::string_view command, std::string_view returnDirectory,
                  char pause);
