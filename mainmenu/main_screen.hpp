#pragma once

#include <string>
#include <vector>

struct Shell;

inline constexpr const char* kBanner = " ZELMMENU 1.0 - the menu shell ";

void MainScreen(Shell& shell);
int MainMenu(Shell& shell);
void QuitShell(Shell& shell);
const std::vector<std::string>& MenuDefinition();
