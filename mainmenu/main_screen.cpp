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

const std::vector<std::string>& MenuDefinition() {
  static const std::vector<std::string> definition = {
      "\\  Zelmmenu Main Menu  ",
      "  Run    [Menu Item]       ",
      "  Setup  [New Menu]        ",
      "  Edit   [Menu Item]       ",
      "  Delete [Menu Item]       ",
      "  Blank  [The Screen]      ",
      "  Help   [Load ZAVIVOZ]    ",
      "  Quit   [Return to DOS]   ",
      "\\Special Functions",
      "Run     [a LINKED File]   ",
      "Setup   [a LINK]          ",
      "Edit    [a LINKED Item]   ",
      "Delete  [a LINKED Item]   ",
      "Window  [For DOS Command] ",
      "Filer   [File Manager]    ",
      "Change  [Configuration]   ",
      "Help    [Load ZAVIVOZ]    ",
      "Quit    [Return to DOS]   ",
      "\\\\",
  };
  return definition;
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
  crt.setWindow(1, 2, 80, 24);
  PaintDesktop(shell);
  crt.setWindow(1, 1, 80, 25);

  std::uint8_t highlight = shell.colours.HighlightAttr;
  crt.fastWrite(DateLine(shell), 1, 1, highlight);
  crt.fastWrite(kBanner, 1, 24, highlight);
  auto figure = static_cast<std::uint16_t>(shell.heap.freeBytes() / 1024 + 127);
  crt.fastWrite(std::to_string(figure) + "K Free Memory ", 25, 2, 11);
  crt.fastWrite("\x20\x18\x19\xC4\x10\x11\xC4 = Move; \x11\xC4\xD9 = Select ", 25, 30, 112);
}

void RepeatUntilRunLoopStop(Shell& shell, void (*pass)(Shell&)) {
  shell.RunLoopStop = false;
  while (!shell.RunLoopStop) pass(shell);
}

}  // namespace

int MainMenu(Shell& shell) {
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
  s.hotAttr = mono ? 0x0F : 0x4F;
  s.barHighlightAttr = mono ? 0x70 : 0x4F;
  s.subHighlightAttr = mono ? 0x70 : 0x4F;
  s.frameAttr = mono ? 0x07 : 0x0F;
  s.mouse = crt.mousePresent();
  int mainPick = 1;
  int subPick = 1;
  PullDownMenu(crt, MenuDefinition(), s, mainPick, subPick);
  int code = 0;
  if (mainPick == 1) code = subPick + 1;
  if (mainPick == 2) code = subPick + 9;
  crt.normalCursor();
  return code;
}

void QuitShell(Shell& shell) {
  Crt& crt = shell.crt;
  crt.setWindow(1, 1, 80, 25);
  crt.textColor(14);
  crt.clearWindow();
  if (crt.mousePresent()) crt.mouseTextCursor(0xFFFF, 0x7700);
  bool back = dos::Ok(shell.dos.changeDirectory(shell.StartDirectory));
  shell.exitCode = back ? 1 : 0;
  shell.QuitRequested = true;
}

void MainScreen(Shell& shell) {
  Crt& crt = shell.crt;
  DrawMainScreen(shell);
  OpenFramedWindow(shell, 4, 3, 77, 5, "", shell.colours.HighlightAttr, 7, 1);
  crt.clearWindow();
  if (crt.mousePresent()) crt.mouseTextCursor(0x0000, 0x4F0A);
  crt.mouse.pickListMouse = true;
  crt.mouse.pickListKeyOrButton = true;

  switch (MainMenu(shell)) {
    case 2:
      CloseFramedWindow(shell);
      RepeatUntilRunLoopStop(shell, ItemRunLoop);
      break;
    case 3:
      SetupItems(shell, "");
      break;
    case 4:
      CloseFramedWindow(shell);
      RepeatUntilRunLoopStop(shell, [](Shell& s) { EditItem(s, ""); });
      break;
    case 5:
      CloseFramedWindow(shell);
      RepeatUntilRunLoopStop(shell, [](Shell& s) { DeleteItem(s, ""); });
      break;
    case 6:
      ScreenBlanker(shell);
      break;
    case 7:
    case 17:
      CloseFramedWindow(shell);
      HelpViewerLaunch(shell);
      break;
    case 10:
      CloseFramedWindow(shell);
      RepeatUntilRunLoopStop(shell, LinkRunLoop);
      break;
    case 11:
      CloseFramedWindow(shell);
      SetupLinks(shell);
      break;
    case 12:
      CloseFramedWindow(shell);
      EditLinks(shell);
      break;
    case 13:
      CloseFramedWindow(shell);
      shell.DeleteLoopStop = false;
      while (!shell.DeleteLoopStop) LinkDeleter(shell, 0);
      break;
    case 14:
      DosWindow(shell);
      break;
    case 15:
      CloseFramedWindow(shell);
      FilerLaunch(shell);
      crt.mouse.pickListKeyOrButton = false;
      break;
    case 16:
      ChangeConfiguration(shell);
      break;
    default:  // 0 (Esc on the bar), 8 and 18 (Quit)
      shell.QuitRequested = true;
      QuitShell(shell);
      break;
  }
}
