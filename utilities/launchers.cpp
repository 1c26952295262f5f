#include "mainmenu/framed_window.hpp"
#include "platform/exec/run_command.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"
#include "utilities/utilities.hpp"

void HelpViewerLaunch(Shell& shell) {
  Crt& crt = shell.crt;
  crt.fullScreen();
  crt.clearWindow();
  std::string found;
  if (LocateProgram(shell.dos, kHelpViewerName, found)) {
    RunCommand(shell.machine.runner, found, false);
    return;
  }
  PaintDesktop(shell);
  MessageBox(shell, " ERROR! ", "  I am unable to find ZAVIVOZ.COM  ");
}

void FilerLaunch(Shell& shell) {
  Crt& crt = shell.crt;
  std::string found;
  if (!LocateProgram(shell.dos, kFileManagerName, found)) {
    MessageBox(shell, " ERROR ", " I am quite unable to locate DIRVIEW.EXE ");
    return;
  }
  crt.fullScreen();
  crt.clearWindow();
  crt.fastWrite(" Please Wait ... ", 12, 30, shell.colours.HighlightAttr);
  RunCommand(shell.machine.runner, found + shell.FilerAccessCode, true);
  crt.fastWrite(" Please Wait ... ", 12, 30, shell.colours.HighlightAttr);
}
