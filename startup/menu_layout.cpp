#include "startup/menu_layout.hpp"

#include "platform/machine/menu_home.hpp"

// Where `cmake --install` puts the example items, relative to the program's
// directory (the build sets it from the install layout).
#ifndef ZELM_EXAMPLES_FROM_PROGRAM
#define ZELM_EXAMPLES_FROM_PROGRAM ""
#endif

MenuLayout ShellMenuLayout() {
  MenuLayout layout;
  layout.itemExtension = kItemFileExtension;
  layout.configFile = kConfigFileName;
  layout.dataDirectory = kMenuDirectoryName;
  layout.examples = ZELM_EXAMPLES_FROM_PROGRAM;
  layout.programName = kShellProgramName;
  layout.siblings = {{kHelpViewerName, "zavivoz"}, {kFileManagerName, "dirview"}};
  return layout;
}
