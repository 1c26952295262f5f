/*
 * Draws the desktop, runs the pull-down menu and starts what was picked. One table supplies both
 * the menu's lines and the function behind each, so MenuDefinition and MenuFunctionAt agree on the
 * order. MainScreen handles a single pick and returns; its caller has to call it again for the
 * next one. Repeated work is steered by stop flags in the shell, and quitting is reported there
 * through QuitRequested and exitCode.
 */
#include "mainmenu/main_screen.hpp"

#include <string>

#include "config/configuration.hpp"
#include "items/choosers.hpp"
#include "links/links.hpp"
#include "mainmenu/framed_window.hpp"
#include "platform/toolkit/widgets.hpp"
#include "run/run_loops.hpp"
#include "screen/colours.hpp"
#include "startup/shell.hpp"
#include "utilities/utilities.hpp"

namespace {

// Label and function stand side by side, so moving or inserting a line changes what is shown and
// what is started together.
struct MenuLine {
  const char* label;
  MenuFunction function;
};

struct DropDown {
  const char* title;
  std::vector<MenuLine> lines;
};

// The main menu: each line's label with what it does.
const std::vector<DropDown>& MainMenuTable() {
  using enum MenuFunction;
  // Built on the first call and kept, so the references handed out stay valid.
  static const std::vector<DropDown> table = {
      {"  Zelmmenu Main Menu  ",
       {
           {"  Run    [Menu Item]       ", kRunItem},
           {"  Setup  [New Menu]        ", kSetupItems},
           {"  Edit   [Menu Item]       ", kEditItem},
           {"  Delete [Menu Item]       ", kDeleteItem},
           {"  Blank  [The Screen]      ", kBlankScreen},
           {"  Help   [Load ZAVIVOZ]    ", kHelp},
           {"  Quit   [Return to DOS]   ", kQuit},
       }},
      {"Special Functions",
       {
           {"Run     [a LINKED File]   ", kRunLink},
           {"Setup   [a LINK]          ", kSetupLink},
           {"Edit    [a LINKED Item]   ", kEditLink},
           {"Delete  [a LINKED Item]   ", kDeleteLink},
           {"Window  [For DOS Command] ", kDosWindow},
           {"Filer   [File Manager]    ", kFiler},
           {"Change  [Configuration]   ", kChangeConfiguration},
           {"Help    [Load ZAVIVOZ]    ", kHelp},
           {"Quit    [Return to DOS]   ", kQuit},
       }},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& MenuDefinition() {
  static const std::vector<std::string> definition = [] {
    std::vector<std::string> lines;
    for (const DropDown& d : MainMenuTable()) {
      // The table holds plain titles; the backslash that tells a title from a line is added only
      // here.
      lines.push_back(std::string("\\") + d.title);
      for (const MenuLine& l : d.lines) lines.emplace_back(l.label);
    }
    // A line of two backslashes closes the list after the last drop-down.
    lines.emplace_back("\\\\");
    return lines;
  }();
  return definition;
}

// Pick 2, 3 reads table[1].lines[2] and gives kEditLink. Pick 1, 8 gives kNone, as the first
// drop-down has seven lines; MainScreen treats kNone as Quit.
MenuFunction MenuFunctionAt(int mainPick, int subPick) {
  const auto& table = MainMenuTable();
  if (mainPick < 1 || mainPick > static_cast<int>(table.size())) return MenuFunction::kNone;
  const auto& lines = table[static_cast<std::size_t>(mainPick - 1)].lines;
  if (subPick < 1 || subPick > static_cast<int>(lines.size())) return MenuFunction::kNone;
  return lines[static_cast<std::size_t>(subPick - 1)].function;
}

namespace {

void DrawMainScreen(Shell& shell) {
  Crt& crt = shell.crt;
  crt.setWindow(1, 1, 80, 25);
  crt.gotoXY(1, 1);
  crt.clearToEndOfLine();
  crt.textColor(14);
  crt.gotoXY(1, 25);
  crt.clearToEndOfLine();
  // Narrowed to rows 2 to 24, so that painting the desktop leaves the top and bottom rows clear
  // for the date and the key help.
  crt.setWindow(1, 2, 80, 24);
  PaintDesktop(shell);
  // The band opened next saves this state, so closing it gives the full screen back.
  crt.setWindow(1, 1, 80, 25);

  std::uint8_t highlight = shell.colours.HighlightAttr;
  crt.fastWrite(DateLine(shell), 1, 1, highlight);
  crt.fastWrite(kBanner, 1, 24, highlight);
  // Whole kilobytes free in the arena plus a fixed 127: 204800 free bytes show as 200 + 127 = 327.
  // The cast keeps 16 bits, so a sum above 65535 would wrap.
  auto figure = static_cast<std::uint16_t>(shell.heap.freeBytes() / 1024 + 127);
  crt.fastWrite(std::to_string(figure) + "K Free Memory ", 25, 2, 11);
  crt.fastWrite("\x20\x18\x19\xC4\x10\x11\xC4 = Move; \x11\xC4\xD9 = Select ", 25, 30, 112);
}

// The flag is cleared first, or a stop left over from earlier work would skip the loop. The pass
// itself has to set it, as the link runner does when nothing is picked; otherwise the loop goes
// on.
void RepeatUntilRunLoopStop(Shell& shell, void (*pass)(Shell&)) {
  shell.RunLoopStop = false;
  while (!shell.RunLoopStop) pass(shell);
}

}  // namespace

MenuFunction MainMenu(Shell& shell) {
  Crt& crt = shell.crt;
  crt.hiddenCursor();
  bool mono = IsMonochrome(shell);
  PullDownSettings s;
  s.left = 21;
  s.top = 7;
  s.frame = kSingleFrame;
  s.gap = 3;
  s.restoreScreen = true;
  s.escOnBar = true;
  s.textAttr = 0x07;
  // On a monochrome screen the marks must work without colour, so bright and inverse text replace
  // the red background.
  s.hotAttr = mono ? 0x0F : 0x4F;
  s.barHighlightAttr = mono ? 0x70 : 0x4F;
  s.subHighlightAttr = mono ? 0x70 : 0x4F;
  s.frameAttr = mono ? 0x07 : 0x0F;
  s.mouse = crt.mousePresent();
  // The menu's answer comes back in these two, both counted from 1.
  int mainPick = 1;
  int subPick = 1;
  PullDownMenu(crt, MenuDefinition(), s, mainPick, subPick);
  crt.normalCursor();
  return MenuFunctionAt(mainPick, subPick);
}

void QuitShell(Shell& shell) {
  Crt& crt = shell.crt;
  crt.setWindow(1, 1, 80, 25);
  crt.textColor(14);
  crt.clearWindow();
  // MainScreen gives the pointer its own look; this call replaces it before the shell ends.
  if (crt.mousePresent()) crt.mouseTextCursor(0xFFFF, 0x7700);
  bool back = dos::Ok(shell.dos.changeDirectory(shell.StartDirectory));
  // 1 means the start directory is current again, 0 that the change to it failed. The shell quits
  // in both cases.
  shell.exitCode = back ? 1 : 0;
  shell.QuitRequested = true;
}

// Everything is drawn anew on each call, so whatever the last pick left on the screen need not be
// cleaned up first.
void MainScreen(Shell& shell) {
  Crt& crt = shell.crt;
  DrawMainScreen(shell);
  FramedWindowScope band(shell, 4, 3, 77, 5, "", shell.colours.HighlightAttr, 7, 1);
  crt.clearWindow();
  if (crt.mousePresent()) crt.mouseTextCursor(0x0000, 0x4F0A);
  crt.mouse.pickListMouse = true;
  crt.mouse.pickListKeyOrButton = true;

  // Setup, Blank, Window and Change close the band themselves; Quit leaves it.
  using enum MenuFunction;
  // close() takes the band away before the next screen starts. leaveOpen() keeps it on the window
  // stack and disarms the scope, so the function called next finds it as the top window.
  switch (MainMenu(shell)) {
    case kRunItem:
      band.close();
      RepeatUntilRunLoopStop(shell, ItemRunLoop);
      break;
    case kSetupItems:
      band.leaveOpen();
      SetupItems(shell, "");
      break;
    case kEditItem:
      band.close();
      // The lambda supplies the second argument. It must stay free of captures, or it would not
      // convert to the plain function pointer that the loop takes.
      RepeatUntilRunLoopStop(shell, [](Shell& s) { EditItem(s, ""); });
      break;
    case kDeleteItem:
      band.close();
      RepeatUntilRunLoopStop(shell, [](Shell& s) { DeleteItem(s, ""); });
      break;
    case kBlankScreen:
      band.leaveOpen();
      ScreenBlanker(shell);
      break;
    case kHelp:
      band.close();
      HelpViewerLaunch(shell);
      break;
    case kRunLink:
      band.close();
      RepeatUntilRunLoopStop(shell, LinkRunLoop);
      break;
    case kSetupLink:
      band.close();
      SetupLinks(shell);
      break;
    case kEditLink:
      band.close();
      EditLinks(shell);
      break;
    case kDeleteLink:
      band.close();
      // Deleting links stops on DeleteLoopStop, whereas deleting menu items above stops on
      // RunLoopStop. Record 0 is passed because nothing has been picked yet; the link runner
      // passes the record chosen in its list.
      shell.DeleteLoopStop = false;
      while (!shell.DeleteLoopStop) LinkDeleter(shell, 0);
      break;
    case kDosWindow:
      band.leaveOpen();
      DosWindow(shell);
      break;
    case kFiler:
      band.close();
      FilerLaunch(shell);
      crt.mouse.pickListKeyOrButton = false;
      break;
    case kChangeConfiguration:
      band.leaveOpen();
      ChangeConfiguration(shell);
      break;
    // Esc on the bar and any pick outside the table end here too, so a new MenuFunction needs its
    // own case above.
    case kNone:
    case kQuit:
      band.leaveOpen();
      shell.QuitRequested = true;
      QuitShell(shell);
      break;
  }
}
