#include "startup/startup.hpp"

#include "config/configuration.hpp"
#include "items/item_files.hpp"
#include "links/link_file.hpp"
#include "links/links.hpp"
#include "mainmenu/main_screen.hpp"
#include "platform/ascii.hpp"
#include "platform/dos/dos.hpp"
#include "platform/host/cleanup.hpp"
#include "platform/toolkit/widgets.hpp"
#include "run/run_loops.hpp"
#include "screen/colours.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"
#include "swap/swap_executor.hpp"

namespace {

// Files that a shell ended by SIGKILL in the middle of a save left behind;
// one that another shell is writing right now stays.
void ClearLeftovers(Shell& shell) {
  for (const std::string& name :
       {shell.HomePrefix + kPendingItemFile, shell.HomePrefix + kPendingConfigFile,
        LinkTempFileName(ResolveLinkFilePath(shell))}) {
    dos::BestEffort(shell.dos.clearLeftover(name));
  }
}

void SetHome(Shell& shell, std::string home) {
  shell.HomeDirectory = std::move(home);
  shell.HomePrefix = WithBackslash(shell.HomeDirectory);
}

bool ChangeTo(Shell& shell, std::string_view directory) {
  return dos::Ok(shell.dos.changeDirectory(directory));
}

// The search finds the shell's own program file under its names; a file of
// that name that is some other program (another copy along the PATH, say)
// is not the shell's, and its directory never becomes the home.
bool LocateOwnProgram(Shell& shell, std::string_view name, std::string& found) {
  return LocateProgram(shell.dos, name, found) && shell.dos.isShellProgram(found);
}

bool FindHomeDirectory(Shell& shell) {
  std::string own = shell.dos.programFileName();
  std::string found;
  if (FileExists(shell.dos, own)) {
    // Staying in the start directory when the program's own cannot be entered
    // keeps the home directory and the current directory the same.
    ChangeTo(shell, DirectoryOf(own));
    SetHome(shell, CurrentDirectory(shell.dos));
    return true;
  }
  if (LocateOwnProgram(shell, own, found)) {
    ChangeTo(shell, DirectoryOf(found));
    SetHome(shell, DirectoryOf(found));
    return true;
  }
  if (FileExists(shell.dos, kShellProgramName) && shell.dos.isShellProgram(kShellProgramName)) {
    SetHome(shell, CurrentDirectory(shell.dos));
    return true;
  }
  if (LocateOwnProgram(shell, kShellProgramName, found)) {
    ChangeTo(shell, DirectoryOf(found));
    SetHome(shell, DirectoryOf(found));
    return true;
  }
  return false;
}

// The screen says nothing of a home directory that could not be used; the
// line after the end names it, as the user typed it, so a typo or a `~` that
// no shell expanded does not go unnoticed.
void NoteUnusedHome(std::string_view parameter) {
  std::string typed(parameter.substr(3));
  for (char& c : typed) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  cleanup::AddEndNote("zelm: /P=" + typed + " was not used: that directory cannot be made current");
}

void ApplyParameter(Shell& shell, std::string_view parameter) {
  const SplitResult p = SplitParameter(parameter);
  const std::string& sw = p.OptionSwitch;
  const std::string& value = p.OptionValue;
  if (sw == "/P=" && !value.empty()) {
    if (ChangeTo(shell, value)) {
      SetHome(shell, CurrentDirectory(shell.dos));
    } else {
      ChangeTo(shell, shell.HomeDirectory);
      NoteUnusedHome(parameter);
    }
  } else if (sw == "/L=" && !value.empty()) {
    shell.LinkFileName = value;
  } else if (sw == "/D=" && !value.empty()) {
    shell.SwapDirectory =
        ChangeTo(shell, value) ? CurrentDirectory(shell.dos) : shell.HomeDirectory;
    ChangeTo(shell, shell.HomeDirectory);
    if (shell.SwapDirectory != "\\") shell.SwapDirectory = WithBackslash(shell.SwapDirectory);
    shell.SwapMode = "DISK";
  } else if (sw == "/D") {
    shell.SwapDirectory = WithBackslash(shell.HomeDirectory);
    shell.SwapMode = "DISK";
  } else if (sw == "/X") {
    shell.SwapMode = "XMS";
  } else if (sw == "/E") {
    shell.SwapMode = "EMS";
  } else if (sw == "/N") {
    shell.SwapMode = "NOSWAP";
  } else if (sw == "/2") {
    shell.StartInLinkList = true;
  }
}

}  // namespace

SplitResult SplitParameter(std::string_view parameter) {
  SplitResult r;
  if (parameter.size() > 1 && parameter[0] == '/') {
    r.OptionSwitch = UpperAscii(parameter.substr(0, 3));
    if (parameter.size() > 3) r.OptionValue = UpperAscii(Cut(parameter.substr(3), 75));
  } else {
    r.OptionValue = Cut(parameter, 75);
  }
  return r;
}

void AddShellFinishKeys(Crt& crt) {
  auto& finish = crt.entryFinishKeys;
  for (BiosKey key : {keys::kF2, keys::kAltS}) {
    bool known = false;
    for (BiosKey k : finish) known = known || k == key;
    if (!known) finish.push_back(key);
  }
}

bool StartUp(Shell& shell, const std::vector<std::string>& parameters) {
  Crt& crt = shell.crt;
  shell.SwapDirectory.clear();
  shell.HomePrefix.clear();
  shell.SwapMode.clear();
  crt.frameChars = kSingleFrame;
  ChooseColourScheme(shell);
  shell.StartDirectory = CurrentDirectory(shell.dos);
  if (!FindHomeDirectory(shell)) {
    crt.fullScreen();
    crt.write("\x07");
    crt.clearWindow();
    crt.writeLine(" I cannot find ZELM.EXE! If you have renamed it, restore its name! ");
    crt.console().keepScreenAtEnd();  // the shell ends now: the line must stay
    crt.flush();
    shell.exitCode = 0;
    return false;
  }
  shell.StartupVideoMode = crt.videoMode();
  crt.textBackground(0);
  crt.clearWindow();

  AddShellFinishKeys(crt);

  for (const std::string& parameter : parameters) ApplyParameter(shell, parameter);
  ClearLeftovers(shell);
  LoadConfiguration(shell);
  return true;
}

int MainSequence(Shell& shell) {
  SetSwapPolicy(shell.swap, shell.SwapMode);
  shell.RunLoopStop = false;
  while (!shell.RunLoopStop) {
    if (shell.StartInLinkList) {
      LinkRunLoop(shell);
    } else {
      ItemRunLoop(shell);
    }
  }
  shell.QuitRequested = false;
  while (!shell.QuitRequested) MainScreen(shell);
  return shell.exitCode;
}
