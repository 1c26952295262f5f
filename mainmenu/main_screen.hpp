// The main screen: the desktop with the banner and the pull-down main menu,
// and what each of its picks starts.
#pragma once

#include <string>
#include <vector>

struct Shell;

inline constexpr const char* kBanner = " ZELMMENU 1.0 - the menu shell ";

// What a pick of the main menu does. Help and Quit stand in both drop-downs.
enum class MenuFunction {
  kNone,  // Esc on the bar: nothing picked, which quits
  kRunItem,
  kSetupItems,
  kEditItem,
  kDeleteItem,
  kBlankScreen,
  kHelp,
  kQuit,
  kRunLink,
  kSetupLink,
  kEditLink,
  kDeleteLink,
  kDosWindow,
  kFiler,
  kChangeConfiguration,
};

void MainScreen(Shell& shell);
MenuFunction MainMenu(Shell& shell);
void QuitShell(Shell& shell);
// The pull-down menu's lines, drop-down titles marked with a backslash.
const std::vector<std::string>& MenuDefinition();
// The function of a pick (drop-down and line, from 1); kNone when there is none.
MenuFunction MenuFunctionAt(int mainPick, int subPick);
