// Making new menu items one form after another, and editing an existing one.
#include "items/choosers.hpp"
#include "items/item_files.hpp"
#include "mainmenu/framed_window.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"

namespace {

constexpr std::string_view kFieldsMissing = " The First Three fields HAVE to be filled!";
constexpr std::string_view kWriteFailed = " Error Encountered Writing to Disk! ";

// Switched off as the form is left for good; on while forms follow.
constexpr MouseSwitches kEntryMouse{.entryKeyOrButton = true, .lineEditKeyOrButton = true};

// The maker's and the editor's window, with the line on how to leave the form.
class ItemWindow : public FramedWindowScope {
 public:
  ItemWindow(Shell& shell, std::string_view header)
      : FramedWindowScope(shell, 12, 8, 71, 20, header, shell.colours.HighlightAttr, 7, 1) {
    Crt& crt = shell.crt;
    crt.textColor(14);
    crt.clearWindow();
    crt.writeLine();
    crt.write(" ** Press CTRL ENTER or F2 to FINISH.");
    crt.write(" ESC to ABANDON ** ");
    crt.newLine();
  }
};

bool FirstThreeFilled(const MenuItem& item) {
  return !item.Title.empty() && !item.ProgramName.empty() && !item.Extension.empty();
}

void EntryMouse(Shell& shell, bool on) {
  shell.crt.mouse.entryKeyOrButton = on;
  shell.crt.mouse.lineEditKeyOrButton = on;
}

void ClearScreen(Shell& shell) {
  shell.crt.fullScreen();
  shell.crt.setTextAttr(0x07);
  shell.crt.clearWindow();
}

enum class ItemSave : std::uint8_t { kSaved, kNotFilled, kNotWritten };

// Checks the first three fields and writes the item file; a message box tells
// what stopped it.
ItemSave SaveItemForm(Shell& shell) {
  if (!FirstThreeFilled(shell.CurrentItem)) {
    MessageBox(shell, " Error ", kFieldsMissing);
    return ItemSave::kNotFilled;
  }
  switch (WriteItemFile(shell)) {
    case ItemWriteResult::kWritten:
      break;
    case ItemWriteResult::kNameTaken:
      MessageBox(shell, " Error ", PendingNameTakenMessage(kPendingItemFile));
      return ItemSave::kNotWritten;
    case ItemWriteResult::kCannotCreate:
      MessageBox(shell, " Error ", kWriteFailed);
      return ItemSave::kNotWritten;
  }
  return ItemSave::kSaved;
}

bool WantsAnotherItem(Shell& shell) {
  shell.crt.clearWindow();
  std::uint8_t answer =
      ConfirmBox(shell, " Confirm ", " Success! Will you Create Another Menu Item? ",
                 " Y/N/Esc : ", KeysOf("YN\x1B\r"));
  return answer == 'Y';
}

// Reads the item to edit into CurrentItem; false when a message was shown.
bool ReadItemToEdit(Shell& shell, std::string_view path) {
  std::string name = FileNamePart(path);
  switch (ReadItemRecord(shell, path, shell.CurrentItem)) {
    case ItemReadResult::kRead:
      return true;
    case ItemReadResult::kNotFound:
      MessageBox(shell, " ERROR ", " I am quite unable to locate " + name + " ");
      return false;
    case ItemReadResult::kCannotOpen:
      MessageBox(shell, " ERROR ", " Error Encountered Opening " + name + " ");
      return false;
    case ItemReadResult::kCannotRead:
      MessageBox(shell, " ERROR ", " Error Encountered Reading " + name + " ");
      return false;
  }
  return false;
}

}  // namespace

EntryExit ItemEntryScreen(Shell& shell) {
  MenuItem& item = shell.CurrentItem;
  EntryScreen screen(shell.crt);
  screen.setAttrs(EntryAttrs{14, 0x70, 0x20, 0x0B});
  screen.setMouse(shell.crt.mouse.entryKeyOrButton);
  const std::string wide(35, '!');
  screen.addText("Menu Item Title    ", 12, 15, "!!!!!!!!", 12, 33, item.Title);
  screen.addText("Program Name       ", 13, 15, "!!!!!!!!", 13, 33, item.ProgramName);
  screen.addText("Program Extension  ", 14, 15, "!!!", 14, 33, item.Extension);
  screen.addText("Program Path       ", 15, 15, wide, 15, 33, item.ProgramPath);
  // A host program's options and file names are case-sensitive: the tail
  // keeps the case it is typed in.
  screen.addText("Parameters         ", 16, 15, std::string(35, 'X'), 16, 33, item.Parameters);
  screen.addText("Pause on Return?   ", 17, 15, "!", 17, 33, item.PauseOnReturn);
  screen.addText("Password           ", 18, 15, std::string(20, 'X'), 18, 33, item.Password, true);
  // Help has nothing to show here; the form simply goes on.
  for (;;) {
    EntryExit exit = screen.edit();
    if (exit == EntryExit::kFinish || exit == EntryExit::kAbandon) return exit;
  }
}

void SetupItems(Shell& shell, std::string_view mode) {
  if (mode != "NOWIN") CloseFramedWindow(shell);
  RepaintDesktop(shell);
  shell.RunLoopStop = false;
  while (!shell.RunLoopStop) ItemMaker(shell);
}

void ItemMaker(Shell& shell) {
  EntryMouse(shell, true);
  RepaintDesktop(shell);
  ItemWindow window(shell, " ZELMMENU MENU MAKER ");
  shell.CurrentItem = MenuItem{};

  if (ItemEntryScreen(shell) == EntryExit::kAbandon) {
    shell.RunLoopStop = true;
    window.switchOffOnClose(kEntryMouse);
    return;
  }
  ItemSave saved = SaveItemForm(shell);
  if (saved == ItemSave::kNotWritten) shell.RunLoopStop = true;
  if (saved != ItemSave::kSaved) return;
  if (WantsAnotherItem(shell)) {
    shell.RunLoopStop = false;
    return;
  }
  shell.RunLoopStop = true;
  window.switchOffOnClose(kEntryMouse);
  window.close();
  ClearScreen(shell);
}

void ItemEditor(Shell& shell, std::string_view path) {
  if (!ReadItemToEdit(shell, path)) return;
  ItemWindow window(shell, " ZELMMENU MENU EDITOR ");
  shell.crt.mouse.entryKeyOrButton = true;
  if (ItemEntryScreen(shell) == EntryExit::kAbandon) {
    window.switchOffOnClose(kEntryMouse);
    return;
  }
  if (SaveItemForm(shell) != ItemSave::kSaved) return;
  window.switchOffOnClose(kEntryMouse);
  window.close();
  ClearScreen(shell);
}
