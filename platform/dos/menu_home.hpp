// Where the shell keeps its menus on this host, decided before the machine
// starts: beside the program when a menu is kept there already (a portable
// menu), otherwise in the user's own data directory, made on the first start
// with the example items that were installed with the program.
#pragma once

#include <string>
#include <vector>

namespace dos {
class Dos;
}

struct MenuHome {
  std::string directory;  // host directory the shell's program file is seen in
  std::string warning;    // a line for standard error; empty when all went well
};

// `programFile` is the real program's host path, `parameters` the command line
// (a /P= there chooses the home, so no menu directory is made for that run).
MenuHome ChooseMenuHome(const std::string& programFile, const std::vector<std::string>& parameters,
                        const std::vector<std::string>& environment);

// Shows the shell's program file as ZELM.EXE in the home's directory, and its
// sibling programs (installed beside it) there too.
void ShowProgramFiles(dos::Dos& dos, const MenuHome& home, const std::string& programFile);
