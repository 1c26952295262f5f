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

// Leaves the runner's window; the run loop acts on the result.
std::string Leave(Shell& shell, std::string result) {
  CloseFramedWindow(shell);
  return result;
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

  OpenFramedWindow(shell, 1, 1, 80, 24, kBanner, shell.colours.HighlightAttr, 15, 1);
  PaintDesktop(shell);
  std::string path = Cut(ResolveLinkFilePath(shell), kLinkPathMax);
  crt.textColor(14);
  crt.fastWrite(CurrentDirectory(shell.dos), 24, 2, 7);

  LinkNameList names = LoadLinkNames(shell, path);
  if (names.empty()) {
    MessageBox(shell, " ATTENTION ", " No LINKED File! Use the \"SETUP\" Option ");
    shell.RunLoopStop = true;
    return Leave(shell, "");
  }
  int record = LinkChooser(shell, " Run LINKED File ", names);
  if (record == 0) {
    shell.RunLoopStop = true;
    return Leave(shell, "");
  }
  if (shell.LinkExitCommand == "EDIT") {
    crt.clearWindow();
    LinkEditor(shell, "EDIT", record);
    crt.clearWindow();
    return Leave(shell, "EXTRA");
  }
  if (shell.LinkExitCommand == "DEL") {
    crt.clearWindow();
    LinkDeleter(shell, record);
    return Leave(shell, "EXTRA");
  }
  if (shell.LinkExitCommand == "SETUP") {
    crt.clearWindow();
    shell.RunLoopStop = false;
    do {
      LinkEditor(shell, "", 0);
    } while (!shell.RunLoopStop);
    return Leave(shell, "EXTRA");
  }

  LinkItem item{};
  if (!ReadLinkRecord(shell, path, record, item)) {
    MessageBox(shell, " ERROR ", " Error Encountered Reading from Disk! ");
    return Leave(shell, "");
  }
  crt.clearWindow();
  if (!item.LinkPassword.empty()) {
    std::string typed = Cut(PasswordPrompt(shell), kRunnerPasswordMax);
    if (typed.empty()) return Leave(shell, "EXTRA");
    if (TrimBlanks(item.LinkPassword.str()) != TrimBlanks(typed)) {
      MessageBox(shell, " ERROR ", " You have supplied an Invalid Password! ");
      return Leave(shell, "EXTRA");
    }
  }

  std::string tail = LinkCommandTail(shell, item);
  std::string program;
  if (!LocateProgram(shell.dos, item.ProgramFullName.str(), program)) {
    MessageBox(
        shell, " ERROR ",
        " Can't find " + FileNamePart(item.ProgramFullName.str()) + "! Check your program PATH.");
    return Leave(shell, "EXTRA");
  }

  crt.newLine();
  crt.newLine();
  crt.fastWrite(item.DocumentName.str(), 3, 3, shell.colours.HighlightAttr);

  // The document's directory becomes current as stored; "X:" alone only
  // selects the drive, and the platform's change of directory does that.
  std::string remembered = CurrentDirectory(shell.dos);
  std::string directory = item.DocumentDirectory.str();
  if (!directory.empty() && !dos::Ok(shell.dos.changeDirectory(directory))) {
    crt.clearWindow();
    MessageBox(shell, " ERROR ", " Invalid Path! \"" + directory + "\"");
    dos::BestEffort(shell.dos.changeDirectory(remembered));  // where it was a moment ago
    CloseFramedWindow(shell);
    crt.clearWindow();
    return "EXTRA";
  }

  CloseFramedWindow(shell);
  crt.textColor(7);
  crt.fullScreen();
  crt.clearWindow();
  crt.mouseReset();
  crt.mouse.entryKeyOrButton = false;
  crt.mouse.lineEditKeyOrButton = false;
  crt.mouse.pickListKeyOrButton = false;
  crt.fastWrite(item.DocumentName.str(), 1, 30, shell.colours.HighlightAttr);
  return program + tail;
}
