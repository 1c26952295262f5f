// The chooser screen, the pick list of item files, and the Run, Edit and
// Delete choosers up to their last stage.
#include <algorithm>
#include <string_view>

#include "items/choosers.hpp"
#include "items/item_files.hpp"
#include "mainmenu/framed_window.hpp"
#include "mainmenu/main_screen.hpp"
#include "platform/ascii.hpp"
#include "platform/dos/dos.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"

namespace {

constexpr std::size_t kMaxItemFiles = 500;
constexpr int kCellWidth = 13;
constexpr int kListBottom = 23;
// One cell of the table: a DOS file name of at most 8 + 1 + 3 characters.
using ItemFileEntry = PString<12>;

constexpr std::string_view kChooserHint =
    "\x11\xC4\xD9\x18\x19\xC4\x10\x11\xC4"
    " = Select/Move; ESC = Menu; Alt E = Edit; Alt D = Delete; Alt S = Setup ";
static_assert(kChooserHint.size() == 81);

constexpr std::string_view kNoItemsMessage = " No Menu Item! Use the \"SETUP\" option. ";

std::string_view FileName(const ItemFileEntry& entry) {
  return std::string_view(reinterpret_cast<const char*>(entry.chars), entry.size());
}

std::string_view BaseName(const ItemFileEntry& entry) {
  std::string_view name = FileName(entry);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// The number of columns that fit between the left margin and column 80, and
// the right column they need; 0 columns when none fits.
int FitColumns(int left, int columns, int& right) {
  while (columns > 0) {
    right = left + kCellWidth * columns + 1;
    if (right > kScreenCols) right = kScreenCols;
    if (kCellWidth * columns <= right - left - 1) return columns;
    --columns;
  }
  return 0;
}

void ShowReadFailure(Shell& shell, std::string_view path) {
  MessageBox(shell, " ERROR! ", " Error Encountered Reading " + FileNamePart(path));
}

// The program's file name from the item's directory and file, joined the way
// the item was meant: a root such as C:\ or \ takes the file directly.
std::string ProgramName(const std::string& path, const MenuItem& item) {
  return TrimBlanks(JoinProgramPath(path, item.ProgramFile.str()));
}

// The item's program directory as the run uses it. A relative one (no drive,
// no leading backslash) is the home directory's, in full, so that the
// program's name still holds once that directory is current; false when no
// such directory is there.
bool RunDirectory(Shell& shell, const std::string& path, std::string& runPath) {
  runPath = path;
  bool relative = !path.empty() && path[0] != '\\' && !(path.size() >= 2 && path[1] == ':');
  if (!relative) return true;
  runPath = shell.dos.fullPath(shell.HomePrefix + path);
  if (IsDriveRoot(runPath)) return true;
  std::uint8_t attributes = 0;
  return !runPath.empty() && dos::Ok(shell.dos.getAttributes(runPath, attributes)) &&
         (attributes & dos::attr::kDirectory) != 0;
}

}  // namespace

void RepaintDesktop(Shell& shell) {
  shell.crt.setWindow(1, 2, kScreenCols, 24);
  PaintDesktop(shell);
  shell.crt.fullScreen();
}

void PaintChooserScreen(Shell& shell) {
  Crt& crt = shell.crt;
  crt.fullScreen();
  crt.fillRect(WindowRect{1, 1, kScreenCols, 1}, Cell{' ', 0x07});
  crt.fillRect(WindowRect{1, 25, kScreenCols, 25}, Cell{' ', 0x07});
  RepaintDesktop(shell);
  crt.fastWrite(kBanner, 1, 23, shell.colours.HighlightAttr);
  crt.fastWrite(kChooserHint, 25, 1, 0x70);
}

namespace {

// Fills `table` with the item files of `directory`, upper-cased; their count.
std::size_t ListItemFiles(Shell& shell, const std::string& directory, ItemFileEntry* table,
                          std::size_t capacity) {
  std::size_t count = 0;
  dos::FindData found;
  dos::Error e = shell.dos.findFirst(directory + kItemFileMask, 0x27, found);
  while (dos::Ok(e) && count < capacity) {
    bool isFile = (found.attributes & (dos::attr::kDirectory | dos::attr::kVolume)) == 0;
    // Only names a DOS item file can have: a host name longer than a DOS
    // name would be cut into a wrong path, and one like ".X", "A.B" or ""
    // before ".ZLM" is no title the item could be saved under.
    std::string_view title = std::string_view(found.name).substr(0, found.name.rfind('.'));
    if (isFile && title.size() <= 8 && TitleNamesAFile(title)) {
      table[count] = ItemFileEntry{};
      table[count].assign(UpperAscii(found.name));
      ++count;
    }
    e = shell.dos.findNext(found);
  }
  // By the whole file name, extension included: "A-1.ZLM" comes before
  // "A.ZLM", as '-' is below '.'.
  std::sort(table, table + count, [](const ItemFileEntry& a, const ItemFileEntry& b) {
    return FileName(a) < FileName(b);
  });
  return count;
}

// The pick list of the table's names at the configured margins; false when
// a margin leaves no cell on the screen, so no list can show.
bool ItemListSpec(Shell& shell, std::string_view header, const ItemFileEntry* table,
                  std::size_t count, PickListSpec& spec) {
  int left = shell.ListLeft;
  int top = std::max<int>(shell.ListTop, 2);
  int right = 0;
  int columns = FitColumns(left, shell.ListColumns, right);
  if (columns == 0 || left < 1 || top > kListBottom - 2) return false;

  spec.itemText = [table](int i) { return "  " + std::string(BaseName(table[i - 1])) + "   "; };
  spec.count = static_cast<int>(count);
  spec.rect = WindowRect{left, top, right, kListBottom};
  spec.framed = true;
  spec.colours = shell.colours.ItemListColours;
  spec.header = std::string(header);
  spec.columns = columns;
  spec.search = PickSearch::kSingleChar;
  return true;
}

// What leaving the list with `exit` means; kCancelled for a quit.
PickResult ResultOfExit(PickExit exit) {
  switch (exit) {
    case PickExit::kSelect:
      return PickResult::kChosen;
    case PickExit::kUser1:
      return PickResult::kDeleteKey;
    case PickExit::kUser2:
      return PickResult::kEditKey;
    case PickExit::kUser3:
      return PickResult::kSetupKey;
    case PickExit::kQuit:
      break;
  }
  return PickResult::kCancelled;
}

}  // namespace

ItemPick PickItemFile(Shell& shell, std::string_view header) {
  ItemPick pick;
  HeapMarkScope tableScope(shell.heap);
  std::size_t capacity = std::min(kMaxItemFiles, shell.heap.freeBytes() / sizeof(ItemFileEntry));
  auto* table = shell.heap.allocateArray<ItemFileEntry>(capacity);
  if (table == nullptr || capacity < 2) return pick;

  std::string directory = WithBackslash(CurrentDirectory(shell.dos));
  std::size_t count = ListItemFiles(shell, directory, table, capacity);
  if (count == 0) {
    pick.result = PickResult::kNoItems;
    return pick;
  }
  PickListSpec spec;
  if (!ItemListSpec(shell, header, table, count, spec)) return pick;

  int choice = 1;
  PickExit exit = PickList(shell.crt, spec, choice);
  if (choice < 1 || choice > spec.count || exit == PickExit::kQuit) return pick;
  pick.result = ResultOfExit(exit);
  pick.path = directory + table[choice - 1].str();
  return pick;
}

namespace {

// What the list's other keys lead to, done here: "QUIT" or "EXTRA" for the
// run loop, or nothing when an item was chosen to run.
std::string_view ActOnListKey(Shell& shell, const ItemPick& pick) {
  switch (pick.result) {
    case PickResult::kNoItems:
      RepaintDesktop(shell);
      MessageBox(shell, " ATTENTION! ", kNoItemsMessage);
      shell.RunLoopStop = true;
      return "QUIT";
    case PickResult::kDeleteKey:
      DeleteItem(shell, pick.path);
      return "EXTRA";
    case PickResult::kEditKey:
      EditItem(shell, pick.path);
      return "EXTRA";
    case PickResult::kSetupKey:
      SetupItems(shell, "NOWIN");
      shell.RunLoopStop = false;
      return "EXTRA";
    case PickResult::kChosen:
    case PickResult::kCancelled:
      break;
  }
  if (pick.path.empty()) {
    shell.RunLoopStop = true;
    return "QUIT";
  }
  return {};
}

// Reads the chosen item into CurrentItem and asks for its password; false
// when a message was shown or the password was not given.
bool ReadItemToRun(Shell& shell, const std::string& path) {
  dos::KeptAttributes attributes;
  ItemReadResult read = ReadItemFile(shell, path, attributes);
  if (read != ItemReadResult::kRead) {
    ShowReadFailure(shell, path);
    attributes.putBack();
    return false;
  }
  attributes.putBack();

  const MenuItem& item = shell.CurrentItem;
  if (item.Password.empty()) return true;
  GateResult gate = PasswordGate(shell, item.Password.str());
  if (gate == GateResult::kAbandoned) return false;
  if (gate == GateResult::kRefused) {
    MessageBox(shell, " ATTENTION! ", " You have supplied an INVALID password ");
    shell.crt.normalCursor();
    return false;
  }
  return true;
}

// Finds the item's program, its full name in `found`, and makes its directory
// current; false when a message was shown.
bool EnterProgramDirectory(Shell& shell, const MenuItem& item, std::string& found) {
  std::string programPath = item.ProgramPath.str();
  std::string runPath;
  if (!RunDirectory(shell, programPath, runPath)) {
    MessageBox(shell, " ERROR ", " Invalid Path! \"" + programPath + "\"");
    return false;
  }
  std::string name = ProgramName(runPath, item);
  if (!LocateProgram(shell.dos, name, found)) {
    MessageBox(shell, " ERROR ",
               " Can't find " + FileNamePart(name) + "! Check your program PATH.");
    return false;
  }

  std::string before = CurrentDirectory(shell.dos);
  if (!runPath.empty() && !dos::Ok(shell.dos.changeDirectory(runPath))) {
    MessageBox(shell, " ERROR ", " Invalid Path! \"" + programPath + "\"");
    dos::BestEffort(shell.dos.changeDirectory(before));  // where it was a moment ago
    return false;
  }
  return true;
}

}  // namespace

std::string RunChooser(Shell& shell) {
  Crt& crt = shell.crt;
  if (crt.mousePresent()) crt.mouseTextCursor(0x0000, 0x4F0A);
  crt.mouse.pickListMouse = true;
  crt.mouse.lineEditKeyOrButton = true;

  PaintChooserScreen(shell);
  ItemPick pick = PickItemFile(shell, " RUN MENU ");
  if (std::string_view done = ActOnListKey(shell, pick); !done.empty()) return std::string(done);

  RepaintDesktop(shell);
  if (!ReadItemToRun(shell, pick.path)) return "EXTRA";
  const MenuItem& item = shell.CurrentItem;
  std::string found;
  if (!EnterProgramDirectory(shell, item, found)) return "EXTRA";

  crt.fullScreen();
  crt.setTextAttr(0x07);
  crt.clearWindow();
  crt.mouse.pickListMouse = false;
  return Cut(found + " " + item.Parameters.str(), 255);
}

namespace {

// The list stage that Edit and Delete share, for an empty path: true with
// the item to work on, false when the caller is done (the list was left, it
// was empty, or the other function or the maker ran). `otherKey` leads to
// `other`; the list's own key acts as Enter.
bool ChooseItemToAccess(Shell& shell, std::string_view header, PickResult otherKey,
                        void (*other)(Shell&, std::string_view), std::string& path) {
  shell.crt.mouse.pickListMouse = true;
  PaintChooserScreen(shell);
  ItemPick pick = PickItemFile(shell, header);
  if (pick.result == PickResult::kNoItems) {
    shell.RunLoopStop = true;
    MessageBox(shell, " ATTENTION! ", kNoItemsMessage);
    return false;
  }
  if (pick.result == otherKey) {
    other(shell, pick.path);
    return false;
  }
  if (pick.result == PickResult::kSetupKey) {
    SetupItems(shell, "NOWIN");
    shell.RunLoopStop = false;
    return false;
  }
  if (pick.path.empty()) {
    shell.RunLoopStop = true;
    return false;
  }
  path = pick.path;
  return true;
}

// The access stage that Edit and Delete share: reads the item and asks for
// its password. True when the caller may go on; the file is then archive only
// until the caller puts `attributes` back. A refusal repaints the desktop
// first when `repaintOnRefusal`.
bool AccessItem(Shell& shell, const std::string& path, bool repaintOnRefusal,
                dos::KeptAttributes& attributes) {
  ItemReadResult read = ReadItemFile(shell, path, attributes);
  if (read != ItemReadResult::kRead) {
    ShowReadFailure(shell, path);
    attributes.putBack();
    shell.RunLoopStop = true;
    return false;
  }
  if (shell.CurrentItem.Password.empty()) return true;
  GateResult gate = PasswordGate(shell, shell.CurrentItem.Password.str());
  if (gate == GateResult::kPassed) return true;
  if (gate == GateResult::kRefused) {
    if (repaintOnRefusal) RepaintDesktop(shell);
    MessageBox(shell, " ATTENTION! ", " You have supplied an INVALID password ");
  }
  attributes.putBack();
  if (gate == GateResult::kRefused) shell.crt.normalCursor();
  return false;
}

}  // namespace

void EditItem(Shell& shell, std::string_view pathGiven) {
  std::string path(pathGiven);
  if (path.empty() &&
      !ChooseItemToAccess(shell, " EDIT MENU ", PickResult::kDeleteKey, DeleteItem, path)) {
    return;
  }

  RepaintDesktop(shell);
  dos::KeptAttributes attributes;
  if (!AccessItem(shell, path, false, attributes)) return;
  ItemEditor(shell, path);
  attributes.putBack();
  shell.crt.mouse.pickListMouse = false;
}

void DeleteItem(Shell& shell, std::string_view pathGiven) {
  std::string path(pathGiven);
  if (path.empty() &&
      !ChooseItemToAccess(shell, " DELETE MENU ", PickResult::kEditKey, EditItem, path)) {
    return;
  }

  dos::KeptAttributes attributes;
  if (!AccessItem(shell, path, true, attributes)) return;
  ConfirmItemDeletion(shell, path, attributes);
}
