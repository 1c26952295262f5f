#include "items/item_files.hpp"

#include "items/menu_item.hpp"
#include "platform/dos/dos.hpp"
#include "platform/dos/typed_record_file.hpp"
#include "platform/terminal/cleanup.hpp"
#include "startup/directory.hpp"
#include "startup/shell.hpp"

namespace {

// The record goes to this name first and takes the item file's place only when
// it is wholly on the disk, so a full disk never destroys the earlier item.
constexpr const char* kPendingItemFile = "ZLMITEM.$$$";

bool IsDirectoryOrLabel(std::uint8_t attributes) {
  return (attributes & (dos::attr::kDirectory | dos::attr::kVolume)) != 0;
}

}  // namespace

std::string ItemFileName(std::string_view title) {
  return std::string(title) + ".ZLM";
}

bool TitleNamesAFile(std::string_view title) {
  if (title.empty() || title == "." || title == "..") return false;
  return title.find_first_of("\\/:") == std::string_view::npos;
}

ItemReadResult ReadItemRecord(Shell& shell, std::string_view path, MenuItem& item) {
  if (!FileExists(shell.dos, path)) return ItemReadResult::kNotFound;
  dos::TypedRecordFile<MenuItem> file(shell.dos);
  dos::Error opened = file.openExisting(path);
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

ItemReadResult ReadItemFile(Shell& shell, std::string_view path, std::uint8_t& attributesBefore) {
  attributesBefore = 0;
  std::uint8_t attributes = 0;
  if (!dos::Ok(shell.dos.getAttributes(path, attributes)) || IsDirectoryOrLabel(attributes)) {
    return ItemReadResult::kNotFound;
  }
  attributesBefore = attributes;
  // Archive only, so that read-only and hidden files open for writing too;
  // when that fails the open reports it.
  dos::BestEffort(shell.dos.setAttributes(path, dos::attr::kArchive));
  return ReadItemRecord(shell, path, shell.CurrentItem);
}

ItemWriteResult WriteItemFile(Shell& shell) {
  MenuItem& item = shell.CurrentItem;
  item.ProgramFile.assign(item.ProgramName.str() + "." + item.Extension.str());
  std::string title = item.Title.str();
  if (!TitleNamesAFile(title)) return ItemWriteResult::kCannotCreate;
  std::string name = ItemFileName(title);

  std::uint8_t existing = 0;
  if (dos::Ok(shell.dos.getAttributes(name, existing)) && IsDirectoryOrLabel(existing)) {
    return ItemWriteResult::kCannotCreate;
  }
  // Fails for a new item; that is fine.
  dos::BestEffort(shell.dos.setAttributes(name, dos::attr::kArchive));

  dos::TypedRecordFile<MenuItem> file(shell.dos);
  // It holds the password: it goes also when a signal ends the shell meanwhile.
  cleanup::RemoveOnSignal removeOnSignal(shell.dos.hostPath(kPendingItemFile).value_or(""));
  if (!dos::Ok(file.createNew(kPendingItemFile))) return ItemWriteResult::kCannotCreate;
  bool written = dos::Ok(file.write(0, &item)) && dos::Ok(file.flush());
  bool closed = dos::Ok(file.close());
  if (!written || !closed || !dos::Ok(shell.dos.replace(kPendingItemFile, name))) {
    dos::BestEffort(shell.dos.erase(kPendingItemFile));  // already failed; replaced next time
    return ItemWriteResult::kCannotCreate;
  }
  dos::BestEffort(shell.dos.setAttributes(name, dos::attr::kHidden));  // the item is saved
  return ItemWriteResult::kWritten;
}
