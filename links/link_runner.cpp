// The link runner: pick a linked item, check its password, and build the
// command line that opens its document with its program, in the document's
// directory.
#include "items/choosers.hpp"
#include "links/link_file.hpp"
#include "links/links.hpp"
#include "mainmenu/framed_window.hpp"
#include "mainmenu/main_screen.hpp"
#include "platform/memory/heap.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"

namespace {

constexpr std::size_t kLinkPathMax = 80;
constexpr std::size_t kRunnerPasswordMax = 35;
constexpr std::size_t kTailMax = 80;

// The document's directory as the command line names it: the current one when
// empty, a drive root without its backslash, a lone backslash as nothing.
std::string WorkingDocumentDirectory(Shell& shell, const LinkItem& item) {
  std::string directory = item.DocumentDirectory.str();
  if (directory.empty()) directory = CurrentDirectory(shell.dos);
  if (IsDriveRoot(directory)) {
    directory.resize(2);
  } else if (directory == "\\") {
    directory.clear();
  }
  return directory;
}

// Fills the runner's window over the desktop; returns the link file's path.
std::string PrepareRunnerWindow(Shell& shell) {
  Crt& crt = shell.crt;
  PaintDesktop(shell);
  std::string path = Cut(ResolveLinkFilePath(shell), kLinkPathMax);
  crt.textColor(14);
  crt.fastWrite(CurrentDirectory(shell.dos), 24, 2, 7);
  return path;
}

// The record picked from the link file, and the name the list showed for it;
// 0 when it has none or none is picked, and the run loop stops. The names
// stay in the heap above the runner's mark.
int PickLinkRecord(Shell& shell, const std::string& path, std::string& listedName) {
  LinkNameList names = LoadLinkNames(shell, path);
  if (names.empty()) {
    if (LinkFileUnopenable(shell, path)) {
      ShowUnopenableLinkFile(shell, path);
    } else {
      MessageBox(shell, " ATTENTION ", " No LINKED File! Use the \"SETUP\" Option ");
    }
    shell.RunLoopStop = true;
    return 0;
  }
  int record = LinkChooser(shell, " Run LINKED File ", names);
  if (record == 0) shell.RunLoopStop = true;
  if (record > 0) listedName = names.entries[record - 1].str().substr(1);
  return record;
}

// Carries out the command that the chooser ended with instead of a pick
// (EDIT, DEL, SETUP); false when there is none.
bool RunLinkExitCommand(Shell& shell, int record) {
  Crt& crt = shell.crt;
  if (shell.LinkExitCommand == "EDIT") {
    crt.clearWindow();
    LinkEditor(shell, "EDIT", record);
    crt.clearWindow();
    return true;
  }
  if (shell.LinkExitCommand == "DEL") {
    crt.clearWindow();
    LinkDeleter(shell, record);
    return true;
  }
  if (shell.LinkExitCommand == "SETUP") {
    crt.clearWindow();
    shell.RunLoopStop = false;
    do {
      LinkEditor(shell, "", 0);
    } while (!shell.RunLoopStop);
    return true;
  }
  return false;
}

// True when the item has no password or the one typed matches it; a wrong
// one is said so, an empty one just goes back.
bool PasswordAccepted(Shell& shell, const LinkItem& item) {
  if (item.LinkPassword.empty()) return true;
  std::string typed = Cut(PasswordPrompt(shell), kRunnerPasswordMax);
  if (typed.empty()) return false;
  if (TrimBlanks(item.LinkPassword.str()) != TrimBlanks(typed)) {
    MessageBox(shell, " ERROR ", " You have supplied an Invalid Password! ");
    return false;
  }
  return true;
}

// The command line that opens the document with its program; false after
// saying that the program cannot be found.
bool BuildLinkCommand(Shell& shell, const LinkItem& item, std::string& command) {
  std::string tail = LinkCommandTail(shell, item);
  std::string program;
  if (!LocateProgram(shell.dos, item.ProgramFullName.str(), program)) {
    MessageBox(
        shell, " ERROR ",
        " Can't find " + FileNamePart(item.ProgramFullName.str()) + "! Check your program PATH.");
    return false;
  }
  command = program + tail;
  return true;
}

// The document's directory becomes current as stored; "X:" alone only
// selects the drive, and the platform's change of directory does that. False
// after saying the directory is invalid, with the one before current again.
bool EnterDocumentDirectory(Shell& shell, const LinkItem& item) {
  std::string remembered = CurrentDirectory(shell.dos);
  std::string directory = item.DocumentDirectory.str();
  if (directory.empty() || dos::Ok(shell.dos.changeDirectory(directory))) return true;
  shell.crt.clearWindow();
  MessageBox(shell, " ERROR ", " Invalid Path! \"" + directory + "\"");
  dos::BestEffort(shell.dos.changeDirectory(remembered));  // where it was a moment ago
  return false;
}

// Gives the whole screen, plain, to the child, with the mouse switches off
// and the document's name on top.
void HandOverScreen(Shell& shell, const LinkItem& item) {
  Crt& crt = shell.crt;
  crt.textColor(7);
  crt.fullScreen();
  crt.clearWindow();
  crt.mouseReset();
  crt.mouse.entryKeyOrButton = false;
  crt.mouse.lineEditKeyOrButton = false;
  crt.mouse.pickListKeyOrButton = false;
  crt.fastWrite(item.DocumentName.str(), 1, 30, shell.colours.HighlightAttr);
}

}  // namespace

std::string LinkCommandTail(Shell& shell, const LinkItem& item) {
  std::string tail = item.ProgramParameters.str();
  if (item.SpaceAfterParameter == "Y") tail += ' ';
  tail += WorkingDocumentDirectory(shell, item) + "\\" + item.DocumentName.str();
  tail = Cut(tail, kTailMax);
  return Cut(" " + tail, kTailMax);
}

std::string LinkRunner(Shell& shell) {
  Crt& crt = shell.crt;
  HeapMarkScope mark(shell.heap);
  crt.mouse.lineEditKeyOrButton = true;
  // Every way out closes the window; the run loop acts on the result.
  FramedWindowScope window(shell, 1, 1, 80, 24, kBanner, shell.colours.HighlightAttr, 15, 1);
  std::string path = PrepareRunnerWindow(shell);
  std::string listedName;
  int record = PickLinkRecord(shell, path, listedName);
  if (record == 0) return "";
  if (RunLinkExitCommand(shell, record)) return "EXTRA";

  // Another shell sharing the link file may have deleted or moved the chosen
  // link since the list was read: what runs is the link chosen, or nothing.
  LinkItem item{};
  int found = FindListedLink(shell, path, record, listedName, item);
  if (found < 0) {
    MessageBox(shell, " ERROR ", " Error Encountered Reading from Disk! ");
    return "";
  }
  if (found == 0) {
    MessageBox(shell, " ERROR ", kLinkChangedMessage);
    return "EXTRA";
  }
  crt.clearWindow();
  if (!PasswordAccepted(shell, item)) return "EXTRA";
  std::string command;
  if (!BuildLinkCommand(shell, item, command)) return "EXTRA";

  crt.newLine();
  crt.newLine();
  crt.fastWrite(item.DocumentName.str(), 3, 3, shell.colours.HighlightAttr);
  if (!EnterDocumentDirectory(shell, item)) {
    window.close();
    crt.clearWindow();
    return "EXTRA";
  }
  window.close();
  HandOverScreen(shell, item);
  return command;
}
