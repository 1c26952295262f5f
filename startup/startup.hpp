// From program entry to the loops: the settings, the options and the main sequence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Crt;
struct Shell;

struct SplitResult {
  std::string OptionSwitch;  // at most 3 characters
  std::string OptionValue;   // at most 75 characters
};
SplitResult SplitParameter(std::string_view parameter);

// Adds the shell's own keys that finish every entry screen, F2 and Alt S, to
// the toolkit's (Ctrl Enter, Ctrl K D, Ctrl K Q); start-up does it once.
void AddShellFinishKeys(Crt& crt);

// Returns false when the program ends here (the shell's exit code is then set).
bool StartUp(Shell& shell, const std::vector<std::string>& parameters);
// Runs the first run loop and the main loop; returns the exit code.
int MainSequence(Shell& shell);
