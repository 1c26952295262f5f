// From program entry to the loops: the settings, the options and the main sequence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Shell;

struct SplitResult {
  std::string OptionSwitch;  // at most 3 characters
  std::string OptionValue;   // at most 75 characters
};
SplitResult SplitParameter(std::string_view parameter);

// Returns false when the program ends here (the shell's exit code is then set).
bool StartUp(Shell& shell, const std::vector<std::string>& parameters);
// Runs the first run loop and the main loop; returns the exit code.
int MainSequence(Shell& shell);
