// The tail loader's drive for the DOS emulator as a CD image (ISO 9660) of
// its two files, which the emulator mounts from a file without a name: no
// directory of files need be made on the host for it.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/exec/dos_emulator.hpp"

namespace dos::emulator {

namespace {

constexpr std::size_t kSector = 2048;
constexpr std::size_t kDescriptorSector = 16;  // after the system area
constexpr std::size_t kPathTableL = 18;
constexpr std::size_t kPathTableM = 19;
constexpr std::size_t kRootSector = 20;
constexpr std::size_t kFirstFileSector = 21;

void Put16Both(std::string& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
  out[at + 2] = static_cast<char>(value >> 8);
  out[at + 3] = static_cast<char>(value & 0xFF);
}

void Put32(std::string& out, std::size_t at, std::uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    int shift = bigEndian ? 24 - 8 * i : 8 * i;
    out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
  }
}

void Put32Both(std::string& out, std::size_t at, std::uint32_t value) {
  Put32(out, at, value, false);
  Put32(out, at + 4, value, true);
}

std::size_t Sectors(std::size_t bytes) {
  return std::max<std::size_t>(1, (bytes + kSector - 1) / kSector);
}

// A directory record: the extent, its length, a directory or a file, and its
// identifier (0 for ".", 1 for "..").
std::string DirectoryRecord(std::uint32_t sector, std::uint32_t length, bool directory,
                            const std::string& identifier) {
  std::size_t size = 33 + identifier.size();
  size += size % 2;
  std::string record(size, '\0');
  record[0] = static_cast<char>(size);
  Put32Both(record, 2, sector);
  Put32Both(record, 10, length);
  record[18] = 100;  // 2000-01-01 00:00, UTC
  record[19] = 1;
  record[20] = 1;
  record[25] = directory ? 2 : 0;
  Put16Both(record, 28, 1);
  record[32] = static_cast<char>(identifier.size());
  std::copy(identifier.begin(), identifier.end(), record.begin() + 33);
  return record;
}

void PutText(std::string& out, std::size_t at, std::size_t width, std::string_view text) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  std::copy(field.begin(), field.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::string LoaderImage(std::vector<std::pair<std::string, std::string>> files) {
  // Names in upper case 8.3, in the order the directory keeps them.
  std::sort(files.begin(), files.end());
  std::string root = DirectoryRecord(kRootSector, kSector, true, std::string(1, '\0')) +
                     DirectoryRecord(kRootSector, kSector, true, std::string(1, '\1'));
  std::size_t sector = kFirstFileSector;
  for (const auto& [name, bytes] : files) {
    root += DirectoryRecord(static_cast<std::uint32_t>(sector),
                            static_cast<std::uint32_t>(bytes.size()), false, name + ";1");
    sector += Sectors(bytes.size());
  }
  std::string image(sector * kSector, '\0');
  std::copy(root.begin(),
            root.begin() + static_cast<std::ptrdiff_t>(std::min(root.size(), kSector)),
            image.begin() + kRootSector * kSector);
  std::size_t at = kFirstFileSector * kSector;
  for (const auto& [name, bytes] : files) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    at += Sectors(bytes.size()) * kSector;
  }

  // The primary volume descriptor, then the set's terminator.
  std::size_t pvd = kDescriptorSector * kSector;
  image[pvd] = 1;
  image.replace(pvd + 1, 5, "CD001");
  image[pvd + 6] = 1;
  PutText(image, pvd + 8, 32, "");
  PutText(image, pvd + 40, 32, "ZELMLOAD");
  Put32Both(image, pvd + 80, static_cast<std::uint32_t>(sector));
  Put16Both(image, pvd + 120, 1);
  Put16Both(image, pvd + 124, 1);
  Put16Both(image, pvd + 128, kSector);
  Put32Both(image, pvd + 132, 10);
  Put32(image, pvd + 140, kPathTableL, false);
  Put32(image, pvd + 148, kPathTableM, true);
  std::string rootRecord = DirectoryRecord(kRootSector, kSector, true, std::string(1, '\0'));
  std::copy(rootRecord.begin(), rootRecord.end(), image.begin() + pvd + 156);
  PutText(image, pvd + 190, 702 - 190, "");
  PutText(image, pvd + 702, 813 - 702, "");
  for (std::size_t date = pvd + 813; date < pvd + 881; date += 17) {
    PutText(image, date, 16, "2000010100000000");
    image[date + 16] = 0;
  }
  std::copy(image.begin() + pvd + 813, image.begin() + pvd + 830, image.begin() + pvd + 830);
  image.replace(pvd + 847, 17, std::string(16, '0') + '\0');  // never expires
  image.replace(pvd + 864, 17, std::string(16, '0') + '\0');  // effective at once
  image[pvd + 881] = 1;
  std::size_t terminator = (kDescriptorSector + 1) * kSector;
  image[terminator] = static_cast<char>(255);
  image.replace(terminator + 1, 5, "CD001");
  image[terminator + 6] = 1;

  // The path tables: the root alone, its extent in each byte order.
  for (auto [table, bigEndian] : {std::pair{kPathTableL, false}, std::pair{kPathTableM, true}}) {
    std::size_t entry = table * kSector;
    image[entry] = 1;
    Put32(image, entry + 2, kRootSector, bigEndian);
    image[entry + (bigEndian ? 7 : 6)] = 1;  // parent: the root itself
  }
  return image;
}

}  // namespace dos::emulator
