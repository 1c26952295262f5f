// Where the shell keeps its menus on this host, decided before the machine
// starts: beside the program when a menu is kept there already (a portable
// menu), otherwise in the user's own data directory, made on the first start
// with the example items that were installed with the program. The shell
// describes its files (MenuLayout); this module knows only host directories.
#pragma once

#include <string>
#include <vector>

namespace dos {
class Dos;
}

// What the shell says about the directory it keeps its menus in.
struct MenuLayout {
  std::string itemExtension;  // each menu item is one file with this extension
  std::string configFile;     // the configuration's file name
  std::string dataDirectory;  // the menu directory's name in the user's data directory
  // The installed example items: relative to the program's directory, or absolute.
  std::string examples;
  std::string programName;  // the shell's program file as the DOS side sees it
  struct Sibling {
    std::string dosName;   // as the DOS side sees it beside the shell
    std::string hostName;  // as it is installed beside the shell's program
  };
  std::vector<Sibling> siblings;
};

struct MenuHome {
  std::string directory;  // host directory the shell's program file is seen in
  std::string warning;    // a line for standard error; empty when all went well
};

// `programFile` is the real program's host path. A first start makes the
// menu directory and copies the examples into it, whatever the command line
// says: a home given there that cannot be used falls back to it.
MenuHome ChooseMenuHome(const std::string& programFile, const MenuLayout& layout,
                        const std::vector<std::string>& environment);

// Shows the shell's program file under the layout's program name in the
// home's directory, and its sibling programs (installed beside it) there too.
void ShowProgramFiles(dos::Dos& dos, const MenuHome& home, const MenuLayout& layout,
                      const std::string& programFile);
