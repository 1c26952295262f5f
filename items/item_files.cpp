#include "items/item_files.hpp"

#include "items/menu_item.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/typed_record_file.hpp"
#include "startup/directory.hpp"
#include "startup/menu_layout.hpp"
#include "startup/shell.hpp"

namespace {

bool IsDirectoryOrLabel(std::uint8_t attributes) {
  return (attributes & (dos::attr::kDirectory | dos::attr::kVolume)) != 0;
}

}  // namespace

std::string ItemFileName(std::string_view title) {
  return std::string(title) + std::string(kItemFileExtension);
}

bool TitleNamesAFile(std::string_view title) {
  if (title.empty()) return false;
  // A DOS file name holds none of these; a title with one would name some
  // other file than its own item file (or a path).
  constexpr std::string_view kNotInNames = ".*?\"<>|+=;,[]\\/:";
  for (char c : title) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (kNotInNames.find(c) != std::string_view::npos) return false;
  }
  return true;
}

ItemReadResult ReadItemRecord(Shell& shell, std::string_view path, MenuItem& item) {
  if (!FileExists(shell.dos, path)) return ItemReadResult::kNotFound;
  dos::TypedRecordFile<MenuItem> file(shell.dos);
  dos::Error opened = file.openForReading(path);
  if (opened == dos::Error::kFileNotFound || opened == dos::Error::kPathNotFound) {
    return ItemReadResult::kNotFound;
  }
  if (!dos::Ok(opened)) return ItemReadResult::kCannotOpen;
  MenuItem record;
  bool read = dos::Ok(file.read(0, &record));
  dos::BestEffort(file.close());  // read only: nothing to lose
  if (!read) return ItemReadResult::kCannotRead;
  item = record;
  return ItemReadResult::kRead;
}

ItemReadResult ReadItemFile(Shell& shell, std::string_view path, dos::KeptAttributes& kept) {
  kept.forget();
  std::uint8_t attributes = 0;
  if (!dos::Ok(shell.dos.getAttributes(path, attributes)) || IsDirectoryOrLabel(attributes)) {
    return ItemReadResult::kNotFound;
  }
  // Archive only, so that read-only and hidden files open for writing too.
  if (!kept.keep(shell.dos, path)) return ItemReadResult::kNotFound;
  return ReadItemRecord(shell, path, shell.CurrentItem);
}

ItemWriteResult WriteItemFile(Shell& shell) {
  MenuItem& item = shell.CurrentItem;
  item.ProgramFile.assign(item.ProgramName.str() + "." + item.Extension.str());
  ClampLengths(item);
  std::string title = item.Title.str();
  if (!TitleNamesAFile(title)) return ItemWriteResult::kCannotCreate;
  std::string name = ItemFileName(title);

  std::uint8_t existing = 0;
  if (dos::Ok(shell.dos.getAttributes(name, existing)) && IsDirectoryOrLabel(existing)) {
    return ItemWriteResult::kCannotCreate;
  }
  // Fails for a new item; that is fine.
  dos::BestEffort(shell.dos.setAttributes(name, dos::attr::kArchive));

  // The record goes in place of the old file only once it is wholly on the
  // disk; the platform keeps a symbolic link, the file's permission bits and
  // other shells saving at the same time out of harm's way.
  dos::Handle file = -1;
  // The record goes to the pending name first and takes the item file's place
  // only when it is wholly on the disk, so a full disk never destroys the
  // earlier item.
  dos::Error began = shell.dos.beginReplace(name, kPendingItemFile, file);
  if (began == dos::Error::kSharingViolation) return ItemWriteResult::kNameTaken;
  if (!dos::Ok(began)) return ItemWriteResult::kCannotCreate;
  std::uint32_t done = 0;
  if (!dos::Ok(shell.dos.write(file, &item, sizeof item, done)) || done != sizeof item) {
    shell.dos.abandonReplace(file);
    return ItemWriteResult::kCannotCreate;
  }
  if (!dos::Ok(shell.dos.commitReplace(file))) return ItemWriteResult::kCannotCreate;
  dos::BestEffort(shell.dos.setAttributes(name, dos::attr::kHidden));  // the item is saved
  return ItemWriteResult::kWritten;
}
