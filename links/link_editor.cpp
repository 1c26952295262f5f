// The link maker and editor: one entry screen over a LinkItem, saved into the
// link file at the item's place or in the first free slot.
#include <string>

#include "items/choosers.hpp"
#include "links/link_file.hpp"
#include "links/links.hpp"
#include "mainmenu/framed_window.hpp"
#include "platform/dos/dos.hpp"
#include "platform/memory/heap.hpp"
#include "platform/toolkit/widgets.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"
#include "utilities/utilities.hpp"

namespace {

constexpr std::size_t kEditorPathMax = 100;
constexpr std::size_t kEditorPasswordMax = 20;
constexpr std::size_t kFullNameMax = 80;

void KeyReaderBack(Shell& shell) {
  shell.crt.mouse.entryKeyOrButton = false;
}

constexpr MouseSwitches kKeyReader{.entryKeyOrButton = true};

// How the work in the LINK UTILITY window ended, and so what its closing does.
enum class LinkWindowEnd : std::uint8_t {
  kDone,         // the key reader is switched back as the window closes
  kNoMore,       // the same, and the screen under the window is cleared
  kHelp,         // the window closes, then help is shown
  kAnotherForm,  // the key reader stays on: another form, or the caller's, follows
};

// Asks for the item's password when it has one; true when the user may go on.
bool PasswordAccepted(Shell& shell, const LinkItem& item) {
  if (item.LinkPassword.empty()) return true;
  std::string typed = Cut(PasswordPrompt(shell), kEditorPasswordMax);
  if (typed.empty()) {
    shell.crt.clearWindow();
    return false;
  }
  if (TrimBlanks(item.LinkPassword.str()) != TrimBlanks(typed)) {
    MessageBox(shell, " Error ", " You have supplied an Invalid Password!!");
    shell.crt.clearWindow();
    return false;
  }
  return true;
}

// What the entry screen ended with; other endings start the editing again.
EntryExit EditUntilLeft(EntryScreen& screen) {
  EntryExit exit = screen.edit();
  while (exit == EntryExit::kOther) exit = screen.edit();
  return exit;
}

// Saves the finished work record; false when a message was shown.
bool SaveLinkItem(Shell& shell, const std::string& path, bool editing, int recordNumber,
                  const LinkItem& read, const LinkItem& work) {
  LinkWrite result = LinkWrite::kChanged;
  if (editing) {
    // The record goes where it is now: another shell may have moved it.
    dos::KeptAttributes attributes(shell.dos, path);
    dos::FileLock lock(shell.dos, path);
    recordNumber = FindLinkRecordAgain(shell, path, recordNumber, read);
    if (recordNumber > 0) {
      result = ReplaceLinkRecord(shell, path, recordNumber, work);
    } else {
      result = LinkFileUnopenable(shell, path) ? LinkWrite::kOpenFailed : LinkWrite::kChanged;
    }
  } else {
    result = AddLinkRecord(shell, path, work);
  }
  switch (result) {
    case LinkWrite::kDone:
      return true;
    case LinkWrite::kOpenFailed:
      MessageBox(shell, " ERROR ", " Error Encountered reading " + shell.LinkFileName + " ");
      return false;
    case LinkWrite::kReadFailed:
      MessageBox(shell, "", " Error Encountered reading " + path + " ");
      return false;
    case LinkWrite::kWriteFailed:
      // The record did not reach the file, for example on a full disk.
      MessageBox(shell, " ERROR ", " Error Encountered Writing to Disk! ");
      return false;
    case LinkWrite::kChanged:
      MessageBox(shell, " ERROR ", kLinkChangedMessage);
      return false;
  }
  return false;
}

}  // namespace

std::string ProgramFullName(Shell& shell, const LinkItem& item) {
  std::string file = item.ProgramFileName.str();
  std::string found;
  if (LocateProgram(shell.dos, file, found)) return Cut(found, kFullNameMax);
  return Cut(JoinProgramPath(item.ProgramDirectory.str(), file), kFullNameMax);
}

void LinkEntryScreen(EntryScreen& screen, LinkItem& work) {
  screen.setAttrs(EntryAttrs{14, 112, 32, 11});
  screen.setAutoAdvance(true);
  const std::string names(12, '!');
  const std::string directories(40, '!');
  screen.addText("Document Name         ", 11, 10, names, 11, 34, work.DocumentName);
  screen.addText("Document Directory    ", 12, 10, directories, 12, 34, work.DocumentDirectory);
  screen.addText("Program Name          ", 13, 10, names, 13, 34, work.ProgramFileName);
  screen.addText("Program Path          ", 14, 10, directories, 14, 34, work.ProgramDirectory);
  screen.addText("Program Parameters    ", 15, 10, std::string(25, 'X'), 15, 34,
                 work.ProgramParameters);
  screen.addText("Space After Parameter?", 16, 10, "!", 16, 34, work.SpaceAfterParameter);
  screen.addText("Password              ", 17, 10, std::string(15, 'X'), 17, 34, work.LinkPassword,
                 true);
}

namespace {

// The link file, made when there is none; false, after the message, when it
// cannot be made.
bool LinkFileReady(Shell& shell, std::string& path) {
  bool found = false;
  path = Cut(ResolveLinkFilePath(shell, &found), kEditorPathMax);
  // Another shell on this home may have made it since it was looked for: its
  // records stay.
  if (found || FileExists(shell.dos, path) || CreateLinkFile(shell, path)) return true;
  shell.RunLoopStop = true;
  PaintDesktop(shell);
  MessageBox(shell, " ERROR! ", " I am unable to create " + shell.LinkFileName + "!");
  KeyReaderBack(shell);
  return false;
}

// Switches the mouse on for the list and the form; true when there is one.
bool LinkEditorMouse(Shell& shell) {
  Crt& crt = shell.crt;
  bool mouse = crt.mousePresent();
  if (mouse) {
    crt.mouseTextCursor(0, 0x4F0A);
    crt.mouse.pickListMouse = true;
    crt.mouse.entryKeyOrButton = true;
    crt.mouse.pickListKeyOrButton = true;
    crt.mouse.lineEditKeyOrButton = true;
  }
  return mouse;
}

// The record to edit, chosen from the list; 0 when nothing is edited here:
// the list is empty or was left, or the deleter or the maker took over.
int ChooseLinkToEdit(Shell& shell, const std::string& path) {
  Crt& crt = shell.crt;
  LinkNameList names = LoadLinkNames(shell, path);
  if (names.empty()) {
    shell.RunLoopStop = true;
    PaintDesktop(shell);
    if (LinkFileUnopenable(shell, path)) {
      ShowUnopenableLinkFile(shell, path);
    } else {
      MessageBox(shell, " ERROR! ", " No LINK Item! Use the \"SETUP\" Option ");
    }
    KeyReaderBack(shell);
    return 0;
  }
  int recordNumber = LinkChooser(shell, " Edit LINK Item ", names);
  if (recordNumber == 0) {
    KeyReaderBack(shell);
    shell.RunLoopStop = true;
    return 0;
  }
  if (shell.LinkExitCommand == "DEL") {
    crt.clearWindow();
    LinkDeleter(shell, recordNumber);
    crt.clearWindow();
    return 0;
  }
  if (shell.LinkExitCommand == "SETUP") {
    crt.clearWindow();
    shell.SkipAnotherQuestion = true;
    LinkEditor(shell, "", 0);
    crt.clearWindow();
    shell.RunLoopStop = false;
    return 0;
  }
  return recordNumber;
}

// Reads the record to edit and asks for its password; false when a message
// was shown or the password was not given.
bool LoadLinkToEdit(Shell& shell, const std::string& path, int recordNumber, LinkItem& work) {
  if (!ReadLinkRecord(shell, path, recordNumber, work)) {
    MessageBox(shell, " Error ", " Error Encountered Reading from Disk! ");
    shell.RunLoopStop = true;
    return false;
  }
  return PasswordAccepted(shell, work);
}

EntryExit EditLinkFields(Shell& shell, LinkItem& work, bool mouse) {
  Crt& crt = shell.crt;
  crt.clearWindow();
  crt.gotoXY(1, 2);
  crt.write(" ** Press CTRL ENTER or F2 to FINISH.");
  crt.write(" ESC to ABANDON ** ");
  EntryScreen screen(crt);
  screen.setMouse(mouse);
  LinkEntryScreen(screen, work);
  return EditUntilLeft(screen);
}

// Checks the names and fills in what the record derives from the fields;
// false when a message was shown.
bool CompleteLinkItem(Shell& shell, LinkItem& work) {
  if (work.DocumentName.empty() || work.ProgramFileName.empty()) {
    MessageBox(shell, " Error ", " The NAME fields HAVE to be filled!");
    return false;
  }
  work.LinkPassword.assign(TrimBlanks(work.LinkPassword.str()));
  work.ProgramFullName.assign(ProgramFullName(shell, work));
  return true;
}

// After a new record: another one, unless the caller asks no question.
LinkWindowEnd AskForAnother(Shell& shell) {
  Crt& crt = shell.crt;
  crt.clearWindow();
  crt.newLine();
  crt.newLine();
  if (shell.SkipAnotherQuestion) return LinkWindowEnd::kAnotherForm;
  crt.clearWindow();
  std::uint8_t answer = ConfirmBox(shell, " Success! ", " Will you now Create Another LINK Item? ",
                                   " Y/N/Esc : ", KeysOf("\r\x1BNY"));
  shell.RunLoopStop = answer != 'Y';
  return answer == 'Y' ? LinkWindowEnd::kAnotherForm : LinkWindowEnd::kNoMore;
}

// The steps inside the window: the record read and let in, the form filled,
// the record saved, and for a new one the question whether another follows.
LinkWindowEnd WorkInLinkWindow(Shell& shell, const std::string& path, bool editing,
                               int recordNumber, bool mouse) {
  LinkItem work{};
  if (editing && !LoadLinkToEdit(shell, path, recordNumber, work)) return LinkWindowEnd::kDone;
  // Only the maker sets yellow; an edit keeps the desktop's colour.
  if (!editing) shell.crt.textColor(14);
  const LinkItem read = work;

  EntryExit exit = EditLinkFields(shell, work, mouse);
  if (exit == EntryExit::kAbandon) {
    shell.RunLoopStop = !editing;
    return LinkWindowEnd::kDone;
  }
  if (exit == EntryExit::kHelp) return LinkWindowEnd::kHelp;
  if (!CompleteLinkItem(shell, work)) return LinkWindowEnd::kDone;
  if (!SaveLinkItem(shell, path, editing, recordNumber, read, work)) return LinkWindowEnd::kDone;
  if (editing) return LinkWindowEnd::kDone;
  return AskForAnother(shell);
}

}  // namespace

void LinkEditor(Shell& shell, std::string_view mode, int recordNumber) {
  HeapMarkScope mark(shell.heap);
  bool editing = !mode.empty();
  shell.crt.textColor(14);
  std::string path;
  if (!LinkFileReady(shell, path)) return;
  bool mouse = LinkEditorMouse(shell);
  if (editing && recordNumber == 0) {
    recordNumber = ChooseLinkToEdit(shell, path);
    if (recordNumber == 0) return;
  }

  PaintDesktop(shell);
  FramedWindowScope window(shell, 8, 6, 75, 20, " LINK UTILITY ", shell.colours.HighlightAttr, 7,
                           2);
  switch (WorkInLinkWindow(shell, path, editing, recordNumber, mouse)) {
    case LinkWindowEnd::kDone:
      window.switchOffOnClose(kKeyReader);
      break;
    case LinkWindowEnd::kNoMore:
      window.switchOffOnClose(kKeyReader);
      window.close();
      shell.crt.clearWindow();
      break;
    case LinkWindowEnd::kHelp:
      window.close();
      HelpViewerLaunch(shell);
      break;
    case LinkWindowEnd::kAnotherForm:
      break;
  }
}

void SetupLinks(Shell& shell) {
  shell.crt.clearWindow();
  shell.RunLoopStop = false;
  do {
    LinkEditor(shell, "", 0);
  } while (!shell.RunLoopStop);
}

void EditLinks(Shell& shell) {
  HeapMarkScope mark(shell.heap);
  PaintDesktop(shell);
  shell.RunLoopStop = false;
  do {
    LinkEditor(shell, "Edit", 0);
  } while (!shell.RunLoopStop);
}
