#include "links/link_file.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.hpp"
#include "platform/dos/typed_record_file.hpp"
#include "screen/boxes.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"

// When nothing is located, the path that was looked for is returned, so the caller can create the
// file there; `found` tells the two cases apart and may be null.
std::string ResolveLinkFilePath(Shell& shell, bool* found) {
  std::string path;
  if (shell.LinkFileName == kDefaultLinkFileName) {
    path = shell.HomePrefix + kDefaultLinkFileName;
  } else {
    path = TrimBlanks(shell.LinkFileName);
  }
  std::string located;
  bool isThere = LocateProgram(shell.dos, path, located);
  if (found != nullptr) *found = isThere;
  return isThere ? located : path;
}

bool LinkFileUnopenable(Shell& shell, std::string_view path) {
  if (!FileExists(shell.dos, path)) return false;
  dos::KeptAttributes attributes(shell.dos, path);
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  return !dos::Ok(file.openForReading(path));
}

void ShowUnopenableLinkFile(Shell& shell, std::string_view path) {
  MessageBox(shell, " ERROR ", " Error Encountered Opening " + FileNamePart(path) + " ");
}

LinkNameList LoadLinkNames(Shell& shell, std::string_view path) {
  LinkNameList list;
  dos::KeptAttributes attributes(shell.dos, path);
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  if (!dos::Ok(file.openForReading(path))) return list;
  std::uint32_t records = 0;
  if (!dos::Ok(file.records(records)) || records == 0) return list;

  std::size_t wanted = std::min<std::size_t>(records, kMaxLinkNames);
  std::size_t room = shell.heap.freeBytes() / sizeof(PString<25>);
  // The arena aligns to 8 bytes; one entry less leaves room for that.
  std::size_t entries = std::min(wanted, room > 0 ? room - 1 : 0);
  if (entries == 0) return list;
  list.entries = shell.heap.allocateArray<PString<25>>(entries);
  if (list.entries == nullptr) return list;

  LinkItem item{};
  for (std::uint32_t n = 0; n < entries; ++n) {
    if (!dos::Ok(file.read(n, &item))) break;
    PString<25>& entry = list.entries[n];
    entry = PString<25>{};
    std::string listed = " ";
    listed += ListedLinkName(item);
    entry.assign(listed);
    list.count = static_cast<int>(n) + 1;
  }
  return list;
}

std::string ListedLinkName(const LinkItem& item) {
  return Cut(TrimBlanks(item.DocumentName.str()), 24);
}

bool ReadLinkRecord(Shell& shell, std::string_view path, int recordNumber, LinkItem& item) {
  if (recordNumber < 1) return false;
  dos::KeptAttributes attributes(shell.dos, path);
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  if (!dos::Ok(file.openForReading(path))) return false;
  std::uint32_t records = 0;
  if (!dos::Ok(file.records(records))) return false;
  // A record past the last whole one does not exist, even if bytes are there.
  if (static_cast<std::uint32_t>(recordNumber) > records) return false;
  LinkItem read{};
  if (!dos::Ok(file.read(static_cast<std::uint32_t>(recordNumber - 1), &read))) return false;
  item = read;
  return true;
}

LinkWrite ReplaceLinkRecord(Shell& shell, std::string_view path, int recordNumber,
                            const LinkItem& given) {
  dos::KeptAttributes attributes(shell.dos, path);
  dos::FileLock lock(shell.dos, path);
  LinkItem item = given;
  ClampLengths(item);
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  if (!dos::Ok(file.openExisting(path))) return LinkWrite::kOpenFailed;
  std::uint32_t records = 0;
  // Only a record that is there is replaced: a number past the end would grow
  // the file instead.
  if (recordNumber < 1 || !dos::Ok(file.records(records)) ||
      static_cast<std::uint32_t>(recordNumber) > records) {
    return LinkWrite::kWriteFailed;
  }
  if (!dos::Ok(file.write(static_cast<std::uint32_t>(recordNumber - 1), &item))) {
    return LinkWrite::kWriteFailed;
  }
  // Closed explicitly so that a failure at this point is still reported as a failed write.
  if (!dos::Ok(file.close())) return LinkWrite::kWriteFailed;
  return LinkWrite::kDone;
}

LinkWrite AddLinkRecord(Shell& shell, std::string_view path, const LinkItem& given) {
  dos::KeptAttributes attributes(shell.dos, path);
  // Looking for the free slot and filling it is one step for other shells.
  dos::FileLock lock(shell.dos, path);
  LinkItem item = given;
  ClampLengths(item);
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  if (!dos::Ok(file.openExisting(path))) return LinkWrite::kOpenFailed;
  std::uint32_t records = 0;
  if (!dos::Ok(file.records(records))) return LinkWrite::kReadFailed;

  // Stays at the end unless a free slot turns up: with three filled records the new one goes to
  // index 3, but if index 1 is free it goes there.
  std::uint32_t target = records;  // after the last whole record
  LinkItem slot{};
  for (std::uint32_t n = 0; n < records; ++n) {
    if (!dos::Ok(file.read(n, &slot))) return LinkWrite::kReadFailed;
    if (IsFreeLinkSlot(slot)) {
      target = n;
      break;
    }
  }
  if (!dos::Ok(file.write(target, &item))) return LinkWrite::kWriteFailed;
  if (!dos::Ok(file.close())) return LinkWrite::kWriteFailed;
  return LinkWrite::kDone;
}

bool CreateLinkFile(Shell& shell, std::string_view path) {
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  if (!dos::Ok(file.createNew(path))) return false;
  return dos::Ok(file.close());
}

namespace {

// Compares every byte, also those past a string's length, so the confirmed record must be passed
// exactly as it was read, before any editing or blanking.
bool SameRecord(const LinkItem& a, const LinkItem& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

int FindLinkRecordAgain(Shell& shell, std::string_view path, int recordNumber,
                        const LinkItem& confirmed) {
  LinkItem found{};
  if (ReadLinkRecord(shell, path, recordNumber, found) && SameRecord(found, confirmed)) {
    return recordNumber;
  }
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  std::uint32_t records = 0;
  if (!dos::Ok(file.openForReading(path)) || !dos::Ok(file.records(records))) return 0;
  for (std::uint32_t n = 0; n < records; ++n) {
    if (!dos::Ok(file.read(n, &found))) return 0;
    if (SameRecord(found, confirmed)) return static_cast<int>(n) + 1;
  }
  return 0;
}

int FindListedLink(Shell& shell, std::string_view path, int recordNumber,
                   std::string_view listedName, LinkItem& item) {
  LinkItem found{};
  if (ReadLinkRecord(shell, path, recordNumber, found) && ListedLinkName(found) == listedName) {
    item = found;
    return recordNumber;
  }
  dos::KeptAttributes attributes(shell.dos, path);
  dos::TypedRecordFile<LinkItem> file(shell.dos);
  std::uint32_t records = 0;
  if (!dos::Ok(file.openForReading(path)) || !dos::Ok(file.records(records))) return -1;
  int match = 0;
  for (std::uint32_t n = 0; n < records; ++n) {
    if (!dos::Ok(file.read(n, &found))) return -1;
    if (ListedLinkName(found) != listedName) continue;
    // Two of that name: which one was meant is no longer known.
    if (match != 0) return 0;
    match = static_cast<int>(n) + 1;
    item = found;
  }
  return match;
}
