// The shell's files, named once: what its home directory holds (the menu
// items, the configuration, the link file, and the files that a save or a
// swap makes there for a moment), the programs it is installed with, and
// where the example items that a first start copies in come from.
#pragma once

#include <string_view>

struct MenuLayout;

// One file per menu item: its title and this extension.
inline constexpr std::string_view kItemFileExtension = ".ZLM";
inline constexpr const char* kItemFileMask = "*.ZLM";
inline constexpr const char* kConfigFileName = "ZELMMENU.CFG";
inline constexpr const char* kPendingConfigFile = "ZELMMENU.$$$";
inline constexpr const char* kPendingItemFile = "ZLMITEM.$$$";
// The link file unless /L= names another; its rewrite goes beside it.
inline constexpr const char* kDefaultLinkFileName = "ZELMLINK.DBF";
inline constexpr const char* kLinkTempFileName = "MENUFILE.$$$";
// The swap files of a menu item's and of a linked item's run.
inline constexpr const char* kItemSwapFile = "$$$MENU.ZL$";
inline constexpr const char* kLinkSwapFile = "MENU$$$.ZL$";

// The menu directory's name in the user's data directory ($XDG_DATA_HOME).
inline constexpr const char* kMenuDirectoryName = "zelmmenu";

// The shell's own program and the two it launches, as the DOS side sees them.
inline constexpr const char* kShellProgramName = "ZELM.EXE";
inline constexpr const char* kHelpViewerName = "ZAVIVOZ.COM";
inline constexpr const char* kFileManagerName = "DIRVIEW.EXE";

// The layout as the host needs it to choose and make the home before the
// machine starts.
MenuLayout ShellMenuLayout();
