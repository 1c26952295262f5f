#include "mainmenu/framed_window.hpp"
#include "platform/exec/run_command.hpp"
#include "platform/toolkit/widgets.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"
#include "utilities/utilities.hpp"

namespace {

// One command: true when the window is to end.
bool DosWindowPass(Shell& shell, const std::string& returnDirectory) {
  Crt& crt = shell.crt;
  HeapMarkScope mark(shell.heap);
  crt.fastWrite(CurrentDirectory(shell.dos) + ">", 15, 7, shell.colours.PromptAttr);
  std::string command;
  FramedWindowScope window(shell, 6, 10, 75, 14, " Enter A DOS Command or Press \"ESC\" ",
                           shell.colours.HighlightAttr, 11, 1);
  if (crt.mousePresent()) crt.mouseShow();
  crt.clearWindow();
  ReadLine(crt, " COMMAND:\\> ", 12, 7, 55, LineEditAttrs{11, 112, 79}, false, command);

  if (command.empty()) {
    crt.mouse.lineEditKeyOrButton = false;
    crt.mouse.pickListKeyOrButton = false;
    if (crt.mousePresent()) crt.mouseHide();
    window.close();
    dos::BestEffort(shell.dos.changeDirectory(returnDirectory));  // where it was before
    return true;
  }
  crt.fullScreen();
  crt.clearWindow();
  // As in the video memory, what does not fit on the first row goes on at
  // the start of the next.
  constexpr std::size_t kEchoRoom = 80 - 30 + 1;
  crt.fastWrite(std::string_view(command).substr(0, kEchoRoom), 1, 30, shell.colours.HighlightAttr);
  if (command.size() > kEchoRoom) {
    crt.fastWrite(std::string_view(command).substr(kEchoRoom), 2, 1, shell.colours.HighlightAttr);
  }
  crt.gotoXY(1, 3);
  if (crt.mousePresent()) crt.mouseHide();
  DiscardFramedWindow(shell);
  crt.delay(200);
  RunCommand(shell.machine.runner, command, true, dos::LineMeaning::kHost);
  ShowRunProblem(shell);
  ReadKeyPrompt(crt, " Press any Key to Return to the DOS Window ... ", 25, 20,
                shell.colours.HighlightAttr, AllKeys());
  crt.setVideoMode(shell.StartupVideoMode);
  PaintDesktop(shell);
  return false;
}

}  // namespace

void DosWindow(Shell& shell) {
  Crt& crt = shell.crt;
  CloseFramedWindow(shell);
  PaintDesktop(shell);
  crt.mouse.lineEditKeyOrButton = true;
  crt.mouse.pickListKeyOrButton = true;
  // Commands may leave another directory current; the window ends at home.
  // The whole name is kept: a home deeper than 70 characters cut short would
  // name another directory, or none.
  std::string returnDirectory = shell.HomeDirectory;
  crt.textColor(14);
  while (!DosWindowPass(shell, returnDirectory)) {
  }
}
