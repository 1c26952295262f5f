// The link file: a bare sequence of 233-byte LinkItem records. Every operation
// opens the file, does its work and closes it again; nothing is kept open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "links/link_item.hpp"
#include "platform/pstring.hpp"

struct Shell;

inline constexpr int kMaxLinkNames = 200;
inline constexpr std::uint32_t kLinkRecordSize = sizeof(LinkItem);

// What a link chooser shows: entry i is a blank and the trimmed DocumentName
// of record i. The entries live in the heap arena above the caller's mark.
struct LinkNameList {
  PString<25>* entries = nullptr;
  int count = 0;
  bool empty() const { return count == 0; }
};

// How a change to the link file went.
enum class LinkWrite : std::uint8_t {
  kDone,
  kOpenFailed,   // the file could not be opened
  kReadFailed,   // a record could not be read while looking for a free slot
  kWriteFailed,  // the record could not be written (a full disk, for example)
  kChanged       // another shell changed or deleted the record meanwhile
};

// The box for a record that another shell changed or deleted meanwhile.
inline constexpr const char* kLinkChangedMessage =
    " Another shell has changed or deleted this LINK Item meanwhile! ";

// The link file's path for this function; `found` tells whether LocateProgram
// found the file (the maker creates it when not).
std::string ResolveLinkFilePath(Shell& shell, bool* found = nullptr);
// Whether the file is there but cannot be opened: its list is then empty
// for that reason, not for want of items.
bool LinkFileUnopenable(Shell& shell, std::string_view path);
// The box for such a file.
void ShowUnopenableLinkFile(Shell& shell, std::string_view path);
// Empty when the file is missing, cannot be opened or holds no whole record.
// At most kMaxLinkNames entries; fewer when the heap arena cannot hold them.
LinkNameList LoadLinkNames(Shell& shell, std::string_view path);
// Record numbers count from 1.
bool ReadLinkRecord(Shell& shell, std::string_view path, int recordNumber, LinkItem& item);
LinkWrite ReplaceLinkRecord(Shell& shell, std::string_view path, int recordNumber,
                            const LinkItem& item);
// Writes the item into the first free slot (an empty DocumentName or
// ProgramFileName), or after the last whole record.
LinkWrite AddLinkRecord(Shell& shell, std::string_view path, const LinkItem& item);
// The number of a record read earlier: where it was read, unless another
// shell sharing the link file has moved it meanwhile; 0 when it is gone. The
// caller holds the file's lock, so that the number stays right.
int FindLinkRecordAgain(Shell& shell, std::string_view path, int recordNumber,
                        const LinkItem& record);
// The name a list shows for the record (without the entry's leading blank).
std::string ListedLinkName(const LinkItem& item);
// The record that a list showed as `listedName` at `recordNumber`, read into
// `item`: still there, or moved by another shell's deletion (then the one
// record of that name). 0 when it is gone or the name is no longer one
// record's; -1 when the file cannot be read.
int FindListedLink(Shell& shell, std::string_view path, int recordNumber,
                   std::string_view listedName, LinkItem& item);
// Creates the file empty, replacing any file of that name.
bool CreateLinkFile(Shell& shell, std::string_view path);

// A free slot: a record whose DocumentName or ProgramFileName is empty.
inline bool IsFreeLinkSlot(const LinkItem& item) {
  return item.DocumentName.empty() || item.ProgramFileName.empty();
}
