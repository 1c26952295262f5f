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

void OpenLinkUtilityWindow(Shell& shell) {
  OpenFramedWindow(shell, 8, 6, 75, 20, " LINK UTILITY ", shell.colours.HighlightAttr, 7, 2);
}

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
  LinkWrite result = LinkWrite::kReadFailed;
  if (editing) {
    // The record goes where it is now: another shell may have moved it.
    dos::KeptAttributes attributes(shell.dos, path);
    dos::FileLock lock(shell.dos, path);
    recordNumber = FindLinkRecordAgain(shell, path, recordNumber, read);
    if (recordNumber > 0) result = ReplaceLinkRecord(shell, path, recordNumber, work);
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

void LinkEditor(Shell& shell, std::string_view mode, int recordNumber) {
  Crt& crt = shell.crt;
  HeapMarkScope mark(shell.heap);
  bool editing = !mode.empty();
  crt.textColor(14);
  bool found = false;
  std::string path = Cut(ResolveLinkFilePath(shell, &found), kEditorPathMax);
  // Another shell on this home may have made it since it was looked for: its
  // records stay.
  if (!found && !FileExists(shell.dos, path) && !CreateLinkFile(shell, path)) {
    shell.RunLoopStop = true;
    PaintDesktop(shell);
    MessageBox(shell, " ERROR! ", " I am unable to create " + shell.LinkFileName + "!");
    KeyReaderBack(shell);
    return;
  }
  bool mouse = crt.mousePresent();
  if (mouse) {
    crt.mouseTextCursor(0, 0x4F0A);
    crt.mouse.pickListMouse = true;
    crt.mouse.entryKeyOrButton = true;
    crt.mouse.pickListKeyOrButton = true;
    crt.mouse.lineEditKeyOrButton = true;
  }

  if (editing && recordNumber == 0) {
    LinkNameList names = LoadLinkNames(shell, path);
    if (names.empty()) {
      shell.RunLoopStop = true;
      PaintDesktop(shell);
      MessageBox(shell, " ERROR! ", " No LINK Item! Use the \"SETUP\" Option ");
      KeyReaderBack(shell);
      return;
    }
    recordNumber = LinkChooser(shell, " Edit LINK Item ", names);
    if (recordNumber == 0) {
      KeyReaderBack(shell);
      shell.RunLoopStop = true;
      return;
    }
    if (shell.LinkExitCommand == "DEL") {
      crt.clearWindow();
      LinkDeleter(shell, recordNumber);
      crt.clearWindow();
      return;
    }
    if (shell.LinkExitCommand == "SETUP") {
      crt.clearWindow();
      shell.SkipAnotherQuestion = true;
      LinkEditor(shell, "", 0);
      crt.clearWindow();
      shell.RunLoopStop = false;
      return;
    }
  }

  LinkItem work{};
  PaintDesktop(shell);
  OpenLinkUtilityWindow(shell);
  if (editing) {
    if (!ReadLinkRecord(shell, path, recordNumber, work)) {
      MessageBox(shell, " Error ", " Error Encountered Reading from Disk! ");
      KeyReaderBack(shell);
      shell.RunLoopStop = true;
      CloseFramedWindow(shell);
      return;
    }
    if (!PasswordAccepted(shell, work)) {
      KeyReaderBack(shell);
      CloseFramedWindow(shell);
      return;
    }
  }
  // Only the maker sets yellow; an edit keeps the desktop's colour.
  if (!editing) crt.textColor(14);
  const LinkItem read = work;
  crt.clearWindow();

  crt.gotoXY(1, 2);
  crt.write(" ** Press CTRL ENTER or F2 to FINISH.");
  crt.write(" ESC to ABANDON ** ");
  EntryScreen screen(crt);
  screen.setMouse(mouse);
  LinkEntryScreen(screen, work);
  EntryExit exit = EditUntilLeft(screen);

  if (exit == EntryExit::kAbandon) {
    CloseFramedWindow(shell);
    KeyReaderBack(shell);
    shell.RunLoopStop = !editing;
    return;
  }
  if (exit == EntryExit::kHelp) {
    CloseFramedWindow(shell);
    HelpViewerLaunch(shell);
    return;
  }
  if (work.DocumentName.empty() || work.ProgramFileName.empty()) {
    MessageBox(shell, " Error ", " The NAME fields HAVE to be filled!");
    KeyReaderBack(shell);
    CloseFramedWindow(shell);
    return;
  }
  work.LinkPassword.assign(TrimBlanks(work.LinkPassword.str()));
  work.ProgramFullName.assign(ProgramFullName(shell, work));

  if (!SaveLinkItem(shell, path, editing, recordNumber, read, work)) {
    KeyReaderBack(shell);
    CloseFramedWindow(shell);
    return;
  }
  if (editing) {
    KeyReaderBack(shell);
    CloseFramedWindow(shell);
    return;
  }

  crt.clearWindow();
  crt.newLine();
  crt.newLine();
  if (shell.SkipAnotherQuestion) {
    CloseFramedWindow(shell);
    return;
  }
  crt.clearWindow();
  std::uint8_t answer = ConfirmBox(shell, " Success! ", " Will you now Create Another LINK Item? ",
                                   " Y/N/Esc : ", KeysOf("\r\x1BNY"));
  if (answer == 'Y') {
    CloseFramedWindow(shell);
    shell.RunLoopStop = false;
    return;
  }
  shell.RunLoopStop = true;
  KeyReaderBack(shell);
  CloseFramedWindow(shell);
  crt.clearWindow();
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
