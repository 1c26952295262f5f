// The run loops that turn a chooser's answer into a run and come back to the
// list, and the run through the command processor with the shell in memory.
#include "run/run_loops.hpp"

#include <string>

#include "items/choosers.hpp"
#include "links/links.hpp"
#include "platform/exec/run_command.hpp"
#include "platform/memory/heap.hpp"
#include "platform/toolkit/widgets.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"
#include "swap/swap_executor.hpp"

namespace {

constexpr std::size_t kItemCommandLength = 150;
constexpr std::size_t kLinkCommandLength = 80;

void PausePrompt(Shell& shell) {
  Crt& crt = shell.crt;
  bool before = crt.mouse.lineEditKeyOrButton;
  crt.mouse.lineEditKeyOrButton = true;
  ReadKeyPrompt(crt, " *** Press any Key to Return to ZELMMENU *** ", 25, 15,
                shell.colours.PromptAttr, AllKeys());
  crt.mouse.lineEditKeyOrButton = before;
}

// A child may have removed the directory to come back to; the shell then
// goes home, where its item files are.
void ReturnTo(Shell& shell, std::string_view directory) {
  if (!dos::Ok(shell.dos.changeDirectory(directory))) {
    dos::BestEffort(shell.dos.changeDirectory(shell.HomeDirectory));  // the last place to go
  }
}

void ShowCannotSwap(Shell& shell) {
  MessageBox(shell, " ATTENTION ", "I can't SWAP now so I will RUN without swapping");
}

void ClearScreen(Shell& shell) {
  shell.crt.fullScreen();
  shell.crt.setTextAttr(0x07);
  shell.crt.clearWindow();
}

}  // namespace

void RunUnswapped(Shell& shell, std::string_view command, std::string_view returnDirectory,
                  char pause) {
  bool pauseAfter = pause == 'Y';
  if (RunCommand(shell.machine.runner, Cut(command, 255), true) != 0 && !ShowRunProblem(shell)) {
    MessageBox(shell, " ERROR ", " I am unable to execute the program ");
  }
  shell.crt.setVideoMode(shell.StartupVideoMode);
  ReturnTo(shell, Cut(returnDirectory, 255));
  if (pauseAfter) PausePrompt(shell);
}

// Every pass gives back what it allocated, whichever way it ends, so that
// runs without swapping do not use up the heap pass by pass.
void ItemRunLoop(Shell& shell) {
  HeapMarkScope pass(shell.heap);
  std::string returnDirectory = CurrentDirectory(shell.dos);
  std::string command = Cut(RunChooser(shell), kItemCommandLength);
  if (command == "QUIT") {
    shell.RunLoopStop = true;
    return;
  }
  if (command == "EXTRA") {
    shell.RunLoopStop = false;
    return;
  }

  const MenuItem& item = shell.CurrentItem;
  shell.crt.fastWrite(item.Title.str(), 1, 30, shell.colours.HighlightAttr);
  bool pause = item.PauseOnReturn == "Y";
  char pauseFlag = pause ? 'Y' : 'N';
  if (shell.SwapMode == "NOSWAP") {
    RunUnswapped(shell, command, returnDirectory, pauseFlag);
    return;
  }

  std::int16_t result = RunSwapped(shell.machine, shell.swap, command, item.Extension == "BAT",
                                   shell.SwapDirectory + kItemSwapFile);
  if (result != 0 && ShowRunProblem(shell)) {
    ReturnTo(shell, returnDirectory);
    shell.crt.setVideoMode(shell.StartupVideoMode);
    return;
  }
  if (result != 0) {
    ShowCannotSwap(shell);
    RunUnswapped(shell, command, returnDirectory, pauseFlag);
    return;
  }
  shell.heap.releaseMark(pass.mark());
  ReturnTo(shell, returnDirectory);
  if (pause) {
    // After a swapped run the prompt stands on the program's last screen.
    PausePrompt(shell);
  }
  shell.crt.setVideoMode(shell.StartupVideoMode);
}

void LinkRunLoop(Shell& shell) {
  HeapMarkScope pass(shell.heap);
  Crt& crt = shell.crt;
  if (crt.mousePresent()) crt.mouseTextCursor(0x0000, 0x4F0A);
  crt.mouse.pickListMouse = true;
  crt.mouse.pickListKeyOrButton = true;

  std::string command = Cut(LinkRunner(shell), kLinkCommandLength);
  if (command.empty()) {
    shell.RunLoopStop = true;
    return;
  }
  if (command == "EXTRA") {
    shell.RunLoopStop = false;
    return;
  }
  if (shell.SwapMode == "NOSWAP") {
    RunUnswapped(shell, command, shell.HomeDirectory, 'N');
    crt.mouseReset();
    return;
  }

  std::int16_t result =
      RunSwapped(shell.machine, shell.swap, command, true, shell.SwapDirectory + kLinkSwapFile);
  if (result == 0) {
    crt.setVideoMode(shell.StartupVideoMode);
    ReturnTo(shell, shell.HomeDirectory);
  } else if (ShowRunProblem(shell)) {
    ReturnTo(shell, shell.HomeDirectory);
  } else {
    ShowCannotSwap(shell);
    RunUnswapped(shell, command, shell.HomeDirectory, 'N');
  }
  crt.mouseReset();
  ClearScreen(shell);
}
