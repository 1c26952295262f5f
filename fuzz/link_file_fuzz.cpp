// Any bytes as the link file: the names list, every record read by number, an
// addition, a replacement and a deletion, each checked against the file's
// bytes. Only whole 233-byte records count; an addition goes into the first
// free slot or after the last whole record; a replacement touches only its
// record; the deletion leaves the filled records in their order without the
// chosen one, and no temporary file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_shell.hpp"
#include "links/link_file.hpp"
#include "links/links.hpp"

namespace {

using fuzz::Check;

constexpr const char* kHostName = "ZELMLINK.DBF";
constexpr const char* kDosName = "D:\\ZELMLINK.DBF";
constexpr std::size_t kRecord = sizeof(LinkItem);

LinkItem ItemFrom(std::string_view bytes) {
  LinkItem item{};
  std::memcpy(&item, bytes.data(), std::min(bytes.size(), kRecord));
  return item;
}

LinkItem RecordOf(const std::string& file, std::size_t n) {
  return ItemFrom(std::string_view(file).substr(n * kRecord, kRecord));
}

// The file with record n (from 0) written as `item`; past a partial tail.
std::string WithRecord(const std::string& file, std::size_t n, const LinkItem& item) {
  std::size_t at = n * kRecord;
  std::string out = file.substr(0, at) + fuzz::BytesOf(item);
  if (file.size() > at + kRecord) out += file.substr(at + kRecord);
  return out;
}

void CheckNames(Shell& shell, const std::string& file) {
  HeapMarkScope mark(shell.heap);
  std::size_t records = file.size() / kRecord;
  LinkNameList names = LoadLinkNames(shell, kDosName);
  Check(names.count == static_cast<int>(std::min<std::size_t>(records, kMaxLinkNames)));
  for (int i = 0; i < names.count; ++i) {
    std::string entry = names.entries[i].str();
    std::string document = RecordOf(file, static_cast<std::size_t>(i)).DocumentName.str();
    Check(!entry.empty() && entry.size() <= 25 && entry[0] == ' ');
    Check(document.find(entry.substr(1)) != std::string::npos);
  }
}

void CheckReads(Shell& shell, const std::string& file) {
  std::size_t records = file.size() / kRecord;
  for (std::size_t n = 0; n <= std::min<std::size_t>(records + 1, 24); ++n) {
    LinkItem item{};
    std::memset(static_cast<void*>(&item), 0x5A, sizeof item);
    LinkItem untouched = item;
    bool read = ReadLinkRecord(shell, kDosName, static_cast<int>(n), item);
    Check(read == (n >= 1 && n <= records));
    const LinkItem& wanted = read ? RecordOf(file, n - 1) : untouched;
    Check(std::memcmp(&item, &wanted, sizeof item) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzShell& fs = fuzz::TheShell();
  Shell& shell = fs.fresh();
  fuzz::Input input(data, size);
  std::uint8_t flags = input.byte();
  std::uint8_t attributes = (flags & 0x07) | dos::attr::kArchive;
  std::uint8_t pick = input.byte();
  LinkItem given = ItemFrom(input.take(kRecord));
  std::string file(input.rest());
  fs.write(kHostName, file);
  Check(dos::Ok(shell.dos.setAttributes(kDosName, attributes)));
  auto unchanged = [&] {
    std::uint8_t now = 0;
    Check(fs.read(kHostName) == file);
    Check(dos::Ok(shell.dos.getAttributes(kDosName, now)) && now == attributes);
    Check(fs.names() == std::vector<std::string>{kHostName});
  };

  CheckNames(shell, file);
  CheckReads(shell, file);
  unchanged();

  if (flags & 0x08) {
    std::size_t records = file.size() / kRecord;
    std::size_t slot = records;
    for (std::size_t n = 0; n < records; ++n) {
      if (IsFreeLinkSlot(RecordOf(file, n))) {
        slot = n;
        break;
      }
    }
    Check(AddLinkRecord(shell, kDosName, given) == LinkWrite::kDone);
    LinkItem stored = given;  // written with lengths its fields can hold
    ClampLengths(stored);
    file = WithRecord(file, slot, stored);
    unchanged();
  }

  std::size_t records = file.size() / kRecord;
  int number = static_cast<int>(pick % (records + 2));
  if (flags & 0x10) {
    LinkItem other = given;
    other.DocumentName.assign("REPLACED");
    bool there = number >= 1 && static_cast<std::size_t>(number) <= records;
    LinkWrite result = ReplaceLinkRecord(shell, kDosName, number, other);
    Check(result == (there ? LinkWrite::kDone : LinkWrite::kWriteFailed));
    ClampLengths(other);
    if (there) file = WithRecord(file, static_cast<std::size_t>(number - 1), other);
    unchanged();
  }

  if ((flags & 0x20) && number >= 1 && static_cast<std::size_t>(number) <= records &&
      RecordOf(file, static_cast<std::size_t>(number - 1)).LinkPassword.empty()) {
    std::string kept;
    for (std::size_t n = 0; n < records; ++n) {
      LinkItem item = RecordOf(file, n);
      if (n + 1 != static_cast<std::size_t>(number) && !item.DocumentName.empty()) {
        kept += fuzz::BytesOf(item);
      }
    }
    shell.LinkExitCommand = "DEL";
    fs.console().pushText("Y");
    LinkDeleter(shell, number);
    Check(fs.console().exhausted());
    Check(shell.windows.count() == 0);
    Check(shell.RunLoopStop == kept.empty());
    file = kept;
    unchanged();
    CheckNames(shell, file);
  }
  return 0;
}
