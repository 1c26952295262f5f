/*
 * Feeds parameter lists to FindInformationOption and checks the size and content of UsageText and
 * VersionText, calling all three directly with no shell or console behind them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "startup/usage.hpp"

namespace {

TEST(Usage, HelpAndVersionOptionsAreFoundAmongTheOthers) {
  using P = std::vector<std::string>;
  struct Row {
    P parameters;
    InformationOption found;
  };
  // Rows that find nothing matter as much as the hits: -h and --help ask for help, but /H and
  // -help must not.
  const Row rows[] = {
      {{"/?"}, InformationOption::kHelp},
      {{"-h"}, InformationOption::kHelp},
      {{"/P=C:\\MENUS", "--help"}, InformationOption::kHelp},
      {{"--version"}, InformationOption::kVersion},
      {{"--version", "-h"}, InformationOption::kVersion},  // the first one counts
      {{}, InformationOption::kNone},
      {{"/P=C:\\MENUS", "/2", "/X"}, InformationOption::kNone},
      {{"/H"}, InformationOption::kNone},  // a DOS-style unknown option stays ignored
      {{"-help"}, InformationOption::kNone},
  };
  for (const Row& r : rows) EXPECT_EQ(FindInformationOption(r.parameters), r.found);
}

TEST(Usage, TextFitsAnEightyColumnTerminalAndSaysWhereMenusAre) {
  std::istringstream lines(UsageText());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // getline drops the newline, so a line may hold at most 79 bytes.
    EXPECT_LT(line.size(), 80u) << line;
    ++count;
  }
  EXPECT_LE(count, 23);  // short: one 80 x 24 screen with the prompt after it
  for (const char* needed :
       {"/P=", "/L=", "/D=", "/X", "/E", "/N", "/2", "ZELM_DRIVE_", "ZELM_ADAPTER", "ZELM_HEAP_KB",
        "ZELM_EMS_KB", "ZELM_XMS_KB", "ZELM_DOS_EMULATOR", "ZELM_DOS_CONFIG",
        "$XDG_DATA_HOME/zelmmenu", "~/.local/share/zelmmenu", "ZELMMENU.CFG"}) {
    EXPECT_NE(UsageText().find(needed), std::string::npos) << needed;
  }
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix
  // and leaves the text after it free.
  EXPECT_EQ(VersionText().rfind("zelm (ZELMMENU) ", 0), 0u);
}

}  // namespace
