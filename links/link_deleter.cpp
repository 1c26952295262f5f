// The link deletion: the chosen record is blanked in place, then the link file
// is rewritten without its free slots into "MENUFILE.$$$" beside it, and the
// rewritten file is put in place of the link file in one step. At every moment
// the link file's name holds either the whole old file or the whole new one.
// Where no new file can take its place (the directory takes none, or the file
// has further names that would keep the old one), the blanked record stays as
// a free slot: one record written in place, never a file moved within itself.
#include <algorithm>
#include <string>

#include "items/choosers.hpp"
#include "links/link_file.hpp"
#include "links/links.hpp"
#include "mainmenu/framed_window.hpp"
#include "platform/dos/dos.hpp"
#include "platform/memory/heap.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"

namespace {

constexpr std::size_t kDeleterPathMax = 255;
constexpr std::size_t kDeleterPasswordMax = 15;
// Records moved per read and write while copying; a big file is copied in a
// few hundred calls instead of one pair per record.
constexpr std::size_t kCopyBatch = 128;

enum class CopyResult : std::uint8_t { kDone, kReadFailed, kWriteFailed };

void BlankLinkItem(LinkItem& item) {
  item.DocumentName.length = 0;
  item.ProgramFileName.length = 0;
  item.DocumentDirectory.length = 0;
  item.ProgramDirectory.length = 0;
  item.ProgramParameters.length = 0;
  // The password goes wholly: a blanked record can stay in the file as a
  // free slot, and nothing of a deleted secret is to be read there.
  item.LinkPassword = {};
  item.ProgramFullName.length = 0;
  item.SpaceAfterParameter.length = 0;
}

// Appends every record of the link file whose DocumentName is filled to the
// open temporary file, in their order; the partial record at the end is left out.
CopyResult CopyFilledRecords(Shell& shell, std::string_view path, dos::Handle temp,
                             std::uint32_t& copied) {
  dos::Dos& d = shell.dos;
  dos::Handle link = -1;
  if (!dos::Ok(d.open(path, dos::OpenMode::kRead, link))) return CopyResult::kReadFailed;
  std::uint32_t size = 0;
  if (!dos::Ok(d.fileSize(link, size))) {
    dos::BestEffort(d.close(link));  // read only; the failure is the size's
    return CopyResult::kReadFailed;
  }
  std::uint32_t records = size / kLinkRecordSize;

  HeapMarkScope mark(shell.heap);
  LinkItem single{};
  std::size_t batch = std::min(kCopyBatch, shell.heap.freeBytes() / sizeof(LinkItem));
  LinkItem* buffer = batch > 1 ? shell.heap.allocateArray<LinkItem>(batch) : nullptr;
  if (buffer == nullptr) {
    buffer = &single;
    batch = 1;
  }

  CopyResult result = CopyResult::kDone;
  for (std::uint32_t first = 0; first < records && result == CopyResult::kDone;) {
    std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(batch, records - first));
    std::uint32_t bytes = count * kLinkRecordSize;
    std::uint32_t done = 0;
    if (!dos::Ok(d.read(link, buffer, bytes, done)) || done != bytes) {
      result = CopyResult::kReadFailed;
      break;
    }
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!buffer[i].DocumentName.empty()) buffer[kept++] = buffer[i];
    }
    std::uint32_t keptBytes = kept * kLinkRecordSize;
    if (kept > 0 && (!dos::Ok(d.write(temp, buffer, keptBytes, done)) || done != keptBytes)) {
      result = CopyResult::kWriteFailed;
      break;
    }
    copied += kept;
    first += count;
  }
  dos::BestEffort(d.close(link));  // read only: the copy holds what was read
  return result;
}

// Finds the record again under the caller's lock and opens the temporary
// file; the message for what failed, or nothing.
std::string StartRewrite(Shell& shell, const std::string& path, int& recordNumber,
                         const LinkItem& item, dos::Handle& temp) {
  recordNumber = FindLinkRecordAgain(shell, path, recordNumber, item);
  if (recordNumber == 0) {
    return LinkFileUnopenable(shell, path) ? " Error Reading from Disk! " : kLinkChangedMessage;
  }
  dos::Error began = shell.dos.beginReplace(path, kLinkTempFileName, temp);
  if (began == dos::Error::kSharingViolation) return PendingNameTakenMessage(kLinkTempFileName);
  if (!dos::Ok(began)) return " Error Encountered Writing to Disk!";
  return {};
}

void ShowDeleting(Shell& shell, const LinkItem& item) {
  shell.crt.newLine();
  shell.crt.write("         Deleting " + item.DocumentName.str() + " ... ");
  // The line stands while the file is rewritten, which draws nothing itself.
  shell.crt.flush();
}

// The copy takes the link file's name only once it is whole on the disk; the
// message for what failed, or nothing.
std::string PutCopyInPlace(Shell& shell, const std::string& path, dos::Handle& temp) {
  dos::Error placed = shell.dos.commitReplace(temp);
  temp = -1;
  if (placed == dos::Error::kWriteFault) return " Error writing to " + path;
  if (dos::Ok(placed)) return {};
  // File names only: the two lie in one directory, and a message box shows no
  // more than 67 characters.
  return " Cannot put " + std::string(kLinkTempFileName) + " in place of " + FileNamePart(path) +
         " ";
}

// The records still filled after a deletion that only blanked its record.
std::uint32_t FilledRecords(Shell& shell, const std::string& path) {
  std::uint32_t filled = 0;
  LinkItem item{};
  for (int n = 1; ReadLinkRecord(shell, path, n, item); ++n) {
    if (!item.DocumentName.empty()) ++filled;
  }
  return filled;
}

// Blanks the record, copies the filled ones and puts the copy in place; the
// message for what failed, or nothing. `temp` is still open after a failure.
std::string RewriteSteps(Shell& shell, const std::string& path, int recordNumber, LinkItem item,
                         dos::Handle& temp, std::uint32_t& copied) {
  std::string failure = StartRewrite(shell, path, recordNumber, item, temp);
  if (!failure.empty()) return failure;
  ShowDeleting(shell, item);
  BlankLinkItem(item);
  bool blankOnly = !shell.dos.replacesWholeFile(temp);
  if (blankOnly) {
    shell.dos.abandonReplace(temp);
    temp = -1;
  }
  if (ReplaceLinkRecord(shell, path, recordNumber, item) != LinkWrite::kDone) {
    return " Error Writing to " + path;
  }
  if (blankOnly) {
    copied = FilledRecords(shell, path);
    return {};
  }
  switch (CopyFilledRecords(shell, path, temp, copied)) {
    case CopyResult::kReadFailed:
      return " Error Reading from Disk! ";
    case CopyResult::kWriteFailed:
      return " Error writing to " + path;
    case CopyResult::kDone:
      break;
  }
  return PutCopyInPlace(shell, path, temp);
}

// Steps after the confirmation, in their window. A failure closes the window,
// names what failed, removes the temporary file and leaves the link file as it is.
void RewriteWithout(Shell& shell, const std::string& path, int recordNumber, LinkItem item) {
  FramedWindowScope window(shell, 10, 8, 75, 15, " Delete LINK ", shell.colours.HighlightAttr, 7,
                           1);
  shell.crt.textColor(14);
  shell.crt.clearWindow();

  dos::KeptAttributes linkAttributes(shell.dos, path);
  // The whole rewrite is one step for another shell sharing the link file.
  dos::FileLock lock(shell.dos, path);
  dos::Handle temp = -1;
  std::uint32_t copied = 0;
  std::string failure = RewriteSteps(shell, path, recordNumber, item, temp, copied);
  window.close();
  if (!failure.empty()) {
    MessageBox(shell, " ERROR ", failure);
    if (temp >= 0) shell.dos.abandonReplace(temp);
    shell.RunLoopStop = true;
    return;
  }
  if (copied == 0) shell.RunLoopStop = true;
}

// The record to delete, chosen from the list; 0 when the list is empty or
// was left.
int ChooseLinkToDelete(Shell& shell, const std::string& path) {
  LinkNameList names = LoadLinkNames(shell, path);
  if (names.empty()) {
    shell.DeleteLoopStop = true;
    if (LinkFileUnopenable(shell, path)) {
      ShowUnopenableLinkFile(shell, path);
    } else {
      MessageBox(shell, " ERROR! ", " No LINKED Item! Use the \"SETUP\" Option ");
    }
    return 0;
  }
  int recordNumber = LinkChooser(shell, " Delete LINKED Item ", names);
  if (recordNumber == 0) shell.DeleteLoopStop = true;
  return recordNumber;
}

// The list's Edit and Setup keys hand over to the editor or the maker; true
// when one of them ran.
bool HandedToEditor(Shell& shell, int recordNumber) {
  if (shell.LinkExitCommand == "EDIT") {
    PaintDesktop(shell);
    LinkEditor(shell, "EDIT", recordNumber);
    PaintDesktop(shell);
    return true;
  }
  if (shell.LinkExitCommand == "SETUP") {
    PaintDesktop(shell);
    shell.SkipAnotherQuestion = true;
    LinkEditor(shell, "", 0);
    PaintDesktop(shell);
    return true;
  }
  return false;
}

// Reads the record and asks for its password; false when a message was shown
// or the password was not given.
bool LoadLinkToDelete(Shell& shell, const std::string& path, int recordNumber, LinkItem& item) {
  if (!ReadLinkRecord(shell, path, recordNumber, item)) {
    MessageBox(shell, " ERROR ", " Error Reading from Disk! ");
    shell.RunLoopStop = true;
    return false;
  }
  if (item.LinkPassword.empty()) return true;
  PaintDesktop(shell);
  std::string typed = Cut(PasswordPrompt(shell), kDeleterPasswordMax);
  if (typed.empty()) return false;
  if (TrimBlanks(item.LinkPassword.str()) != TrimBlanks(typed)) {
    PaintDesktop(shell);
    MessageBox(shell, " ERROR ", " You have supplied an Invalid Password!! ");
    return false;
  }
  return true;
}

bool DeletionConfirmed(Shell& shell, const LinkItem& item) {
  PaintDesktop(shell);
  shell.crt.newLine();
  std::uint8_t answer = ConfirmBox(
      shell, " ATTENTION ", " Link Item \"" + item.DocumentName.str() + "\" is to be DELETED ",
      " Should I Delete It? (Y, N, ESC) ", KeysOf("\x1BNY"));
  if (answer == 'Y') return true;
  shell.crt.clearWindow();
  return false;
}

}  // namespace

std::string LinkTempFileName(std::string_view linkFilePath) {
  return WithBackslash(DirectoryOf(linkFilePath)) + kLinkTempFileName;
}

void LinkDeleter(Shell& shell, int recordNumber) {
  Crt& crt = shell.crt;
  HeapMarkScope mark(shell.heap);
  crt.fullScreen();
  PaintDesktop(shell);
  std::string path = Cut(ResolveLinkFilePath(shell), kDeleterPathMax);

  crt.mouseReset();
  if (crt.mousePresent()) {
    crt.mouseTextCursor(0, 0x4F0A);
    crt.mouse.pickListMouse = true;
    crt.mouse.pickListKeyOrButton = true;
    crt.mouse.lineEditKeyOrButton = true;
  }
  PaintDesktop(shell);

  if (recordNumber == 0) recordNumber = ChooseLinkToDelete(shell, path);
  if (recordNumber == 0 || HandedToEditor(shell, recordNumber)) return;
  crt.textColor(14);
  LinkItem item{};
  if (!LoadLinkToDelete(shell, path, recordNumber, item)) return;
  if (DeletionConfirmed(shell, item)) RewriteWithout(shell, path, recordNumber, item);
}
