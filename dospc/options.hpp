// zelmdos's command line: options first, then the program and the words of
// its command tail.
#pragma once

#include <string>
#include <vector>

namespace dospc {

struct Options {
  bool help = false;
  bool version = false;
  std::string program;  // a host path or a DOS path, as given
  std::string tail;     // the PSP's command tail in code page 437, without the CR
  std::string reportFile;
  // "/C LINE": the line runs on the PC's command processor (code page 437).
  bool commandLine = false;
  std::string line;
  // NAME=VALUE in code page 437, as given with -e (NAME in upper case), in
  // order: each sets its variable in the program's environment.
  std::vector<std::string> variables;
  // The last screen stays on the terminal as the program left it, colours
  // too (for a caller that shows it under a prompt), not as lines of text.
  bool keepScreen = false;
};

// The longest line the command processor takes.
constexpr std::size_t kMaxLine = 127;

// The longest command tail a PSP holds before its CR.
constexpr std::size_t kMaxTail = 126;

// Parses the parameters after the program name. The tail is a blank and the
// words after PROGRAM joined by one blank (as a DOS command processor passes
// them), or with --tail=TEXT exactly TEXT, UTF-8 turned into code page 437.
// False with a one-line message for a command line that cannot be run.
bool ParseOptions(const std::vector<std::string>& parameters, Options& options, std::string& error);

std::string UsageText();

}  // namespace dospc
