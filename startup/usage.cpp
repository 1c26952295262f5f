#include "startup/usage.hpp"

#include "startup/menu_layout.hpp"

#ifndef ZELM_VERSION
#define ZELM_VERSION "unknown"
#endif

InformationOption FindInformationOption(const std::vector<std::string>& parameters) {
  for (const std::string& p : parameters) {
    if (p == "/?" || p == "-h" || p == "--help") return InformationOption::kHelp;
    if (p == "--version") return InformationOption::kVersion;
  }
  return InformationOption::kNone;
}

std::string VersionText() {
  return "zelm (ZELMMENU) " ZELM_VERSION "\n";
}

std::string InformationText(const std::vector<std::string>& parameters) {
  switch (FindInformationOption(parameters)) {
    case InformationOption::kHelp:
      return UsageText();
    case InformationOption::kVersion:
      return VersionText();
    case InformationOption::kNone:
      break;
  }
  return {};
}

std::string UsageText() {
  const std::string items = kItemFileMask;
  const std::string config = kConfigFileName;
  const std::string menus = kMenuDirectoryName;
  return "Usage: zelm [/P=dir] [/L=file] [/D=dir | /D] [/X] [/E] [/N] [/2]\n"
         "       zelm --help | -h | /?   this text;  zelm --version   the version\n"
         "A keyboard-and-mouse menu shell for an 80 x 25 terminal.\n"
         "Options (case ignored, later ones win, others ignored):\n"
         "  /P=dir   home directory: the menu items (" +
         items + ") and " + config + "\n" + "  /L=file  link file (" + kDefaultLinkFileName +
         " in the home directory)\n" +
         "  /D=dir   swap to a hidden file in dir      /D  the same in the home directory\n"
         "  /X       swap to extended memory           /E  try expanded memory first\n"
         "  /N       never swap: run programs through the command processor\n"
         "  /2       start on the linked-item list\n"
         "A directory is a host path (/home/ann/menus) or a DOS one (C:\\HOME\\ANN\\MENUS).\n"
         "Menus are kept in $XDG_DATA_HOME/" +
         menus + " (by default ~/.local/share/" + menus + "),\n" +
         "or beside the program when its directory holds " + config + " or a " + items +
         " file.\n" +
         "Machine settings (environment):\n"
         "  ZELM_DRIVE_<letter>=<host dir>  a further drive (C: is /)\n"
         "  ZELM_ADAPTER=<name>  display adapter: VGA, EGA/VGA MONO, MONO HERCULES, ...\n"
         "  ZELM_HEAP_KB=<KB>    the shell's heap (512)\n"
         "  ZELM_EMS_KB=<KB>, ZELM_XMS_KB=<KB>  emulated EMS, XMS; 0 = none (4096, 16384)\n"
         "  ZELM_DOS_EMULATOR=builtin|dosbox|<path>  runs DOS programs (empty = none)\n"
         "  ZELM_DOS_CONFIG=<file>  the user's own emulator configuration, read first\n"
         "  NO_COLOR  monochrome;  ESCDELAY  ms a lone Esc waits (40);  COMSPEC (/bin/sh)\n"
         "Exit status: 1 after Quit, 2 when the terminal or a setting cannot be used.\n";
}
