// Reads any bytes as an item file, then writes the item back. A file of at
// least one record reads as its first 141 bytes; a shorter one does not read
// and changes nothing. The write keeps every byte of the record, also those
// past the lengths, except for the program file name it forms; it touches no
// other file, and nothing is left behind under the pending name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "fuzz/fuzz_shell.hpp"
#include "items/item_files.hpp"
#include "items/menu_item.hpp"

namespace {

using fuzz::Check;

constexpr const char* kSource = "FUZZ.ZLM";

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzShell& fs = fuzz::TheShell();
  Shell& shell = fs.fresh();
  fuzz::Input input(data, size);
  // Read-only, hidden and system in any mix, as other programs may leave them;
  // hidden and system need extended attributes and are lost without them.
  std::uint8_t attributes = input.byte() & 0x07;
  std::string bytes(input.rest());
  fs.write(kSource, bytes);
  dos::BestEffort(shell.dos.setAttributes(kSource, attributes | dos::attr::kArchive));

  dos::KeptAttributes before;
  ItemReadResult read = ReadItemFile(shell, "D:\\FUZZ.ZLM", before);
  Check(fs.read(kSource) == bytes);
  if (bytes.size() < sizeof(MenuItem)) {
    Check(read == ItemReadResult::kCannotRead);
    Check(fuzz::BytesOf(shell.CurrentItem) == std::string(sizeof(MenuItem), '\0'));
    return 0;
  }
  Check(read == ItemReadResult::kRead);
  Check(fuzz::BytesOf(shell.CurrentItem) == bytes.substr(0, sizeof(MenuItem)));
  Check(before.noted() == (attributes | dos::attr::kArchive));
  before.forget();

  MenuItem expected = shell.CurrentItem;
  expected.ProgramFile.assign(expected.ProgramName.str() + "." + expected.Extension.str());
  ClampLengths(expected);
  std::string title = expected.Title.str();
  std::string name = ItemFileName(title);
  std::vector<std::string> namesBefore = fs.names();

  ItemWriteResult written = WriteItemFile(shell);
  Check(fuzz::BytesOf(shell.CurrentItem) == fuzz::BytesOf(expected));
  Check(!fs.exists("ZLMITEM.$$$"));
  if (!TitleNamesAFile(title)) {
    Check(written == ItemWriteResult::kCannotCreate);
    Check(fs.names() == namesBefore);
    return 0;
  }
  if (written != ItemWriteResult::kWritten) {
    // Only a name the host cannot hold fails; then nothing else changed.
    Check(fs.names() == namesBefore);
    Check(fs.read(kSource) == bytes);
    return 0;
  }
  std::optional<std::string> target = shell.dos.hostPath(name);
  Check(target.has_value());
  Check(target->rfind(fs.host(""), 0) == 0);
  std::string onDisk = fs.read(target->substr(fs.host("").size()));
  Check(onDisk == fuzz::BytesOf(expected));
  std::uint8_t left = 0;
  Check(dos::Ok(shell.dos.getAttributes(name, left)) && left == dos::attr::kHidden);
  if (!SameName(name, kSource)) Check(fs.read(kSource) == bytes);

  // What was written reads back as the same record.
  MenuItem again{};
  Check(ReadItemRecord(shell, name, again) == ItemReadResult::kRead);
  Check(std::memcmp(&again, &expected, sizeof again) == 0);
  return 0;
}
