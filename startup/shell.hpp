// Everything one run of the shell keeps: its settings, flags, colours, the
// configuration in force, the current item, the window stack and the boxes'
// positions. A test starts a fresh shell by making a new one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "config/config_record.hpp"
#include "items/menu_item.hpp"
#include "links/link_item.hpp"
#include "mainmenu/framed_window.hpp"
#include "platform/machine/machine.hpp"
#include "screen/colours.hpp"
#include "startup/menu_layout.hpp"
#include "swap/swap_executor.hpp"

// The file manager's access switch: 53 printable characters, no blank, "/" first.
inline constexpr const char* kDefaultFilerAccessCode =
    "/ZELMMENU-FILER-ACCESS-0123456789ABCDEFGHIJKLMNOPQRST";
static_assert(std::char_traits<char>::length(kDefaultFilerAccessCode) == 53);

// The records the shell works on live at the bottom of its heap, as a DOS
// program's data segment does: they are part of the image that a swapped run
// moves out and brings back.
struct ShellRecords {
  ConfigRecord configRecord{};
  MenuItem CurrentItem{};
};

struct Shell {
  explicit Shell(Machine& machineRef);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  Machine& machine;
  Crt& crt;
  dos::Dos& dos;
  Arena& heap;

 private:
  std::unique_ptr<ShellRecords> spareRecords_;  // only when the heap cannot hold them
  ShellRecords& records_;

 public:
  // Start-up settings.
  std::string StartDirectory;
  std::string HomeDirectory;
  std::string HomePrefix;
  std::string SwapMode;
  std::string SwapDirectory;
  std::string LinkFileName = kDefaultLinkFileName;
  bool StartInLinkList = false;
  std::uint16_t StartupVideoMode = 3;

  // Loop flags.
  bool RunLoopStop = false;
  bool QuitRequested = false;
  bool DeleteLoopStop = false;
  int exitCode = 1;

  // Colours and the item list's configuration.
  ColourScheme colours;
  std::uint8_t ListColumns = 3;
  std::uint8_t ListLeft = 23;
  std::uint8_t ListTop = 3;
  ConfigRecord& configRecord;

  MenuItem& CurrentItem;
  FramedWindowStack windows;
  int messageBoxLeft = 20;
  int confirmBoxLeft = 20;

  // Linked items.
  bool SkipAnotherQuestion = false;
  std::string LinkExitCommand;

  std::string FilerAccessCode = kDefaultFilerAccessCode;
  SwapExecutor swap;
};
