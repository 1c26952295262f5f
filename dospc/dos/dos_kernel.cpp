// The kernel's common parts: results and errors, names in the PC's memory,
// and the handle tables.
#include "dospc/dos/dos_kernel.hpp"

#include <algorithm>
#include <cstring>

namespace dospc {

namespace {

constexpr std::uint16_t kJftOffset = 0x18;
constexpr std::uint16_t kJftSizeOffset = 0x32;
constexpr std::uint16_t kJftPointerOffset = 0x34;
constexpr std::uint16_t kStandardJftSize = 20;
constexpr std::size_t kLongestName = 127;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

DosKernel::DosKernel(dos::Dos& dos, Memory& memory, ConsoleDevice& console, ProcessInfo& process)
    : dos_(dos), memory_(memory), console_(console), process_(process) {}

DosKernel::~DosKernel() {
  for (OpenFile& f : files_) {
    // The PC is gone: nobody is left to hear how a close went.
    if (f.references > 0 && f.host >= 0) dos::BestEffort(dos_.close(f.host));
  }
}

bool DosKernel::takeBreakRequest() {
  bool was = breakRequested_;
  breakRequested_ = false;
  return was;
}

void DosKernel::fail(Registers& r, std::uint16_t code) {
  noteError(code);
  r.ax = code;
  r.setCarry(true);
}

std::string DosKernel::readName(std::uint16_t segment, std::uint16_t offset) const {
  std::string name;
  std::uint32_t at = Memory::linear(segment, offset);
  for (std::size_t i = 0; i < kLongestName; ++i) {
    char c = static_cast<char>(memory_.read8(at + static_cast<std::uint32_t>(i)));
    if (c == '\0') break;
    name += c;
  }
  // Trailing blanks are not part of a DOS name.
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

void DosKernel::writeName(std::uint16_t segment, std::uint16_t offset, std::string_view name,
                          std::size_t limit) {
  std::uint32_t at = Memory::linear(segment, offset);
  std::size_t length = std::min(name.size(), limit - 1);
  memory_.writeBlock(at, name.data(), static_cast<std::uint32_t>(length));
  memory_.write8(at + static_cast<std::uint32_t>(length), 0);
}

std::uint16_t DosKernel::pathAt(std::uint16_t segment, std::uint16_t offset, std::string& path,
                                bool pattern) const {
  std::string raw = readName(segment, offset);
  path.clear();
  std::size_t at = 0;
  if (raw.size() >= 2 && raw[1] == ':') {
    path = raw.substr(0, 2);
    at = 2;
  }
  while (at <= raw.size()) {
    std::size_t end = raw.find_first_of("\\/", at);
    if (end == std::string::npos) end = raw.size();
    std::string_view part = std::string_view(raw).substr(at, end - at);
    bool last = end == raw.size();
    if (part == "." || part == "..") {
      path += part;
    } else if (!part.empty()) {
      for (char c : part) {
        auto byte = static_cast<unsigned char>(c);
        bool wildcard = c == '*' || c == '?';
        if (byte < 0x20 || std::strchr("\"+,:;<=>[]|", c) != nullptr ||
            (wildcard && !(pattern && last))) {
          return doserr::kPathNotFound;
        }
      }
      std::size_t dot = part.find('.');
      std::string_view base = part.substr(0, dot);
      std::string_view extension = dot == std::string_view::npos ? "" : part.substr(dot + 1);
      if (base.empty() || extension.find('.') != std::string_view::npos) {
        return doserr::kPathNotFound;
      }
      path += base.substr(0, 8);
      // "NAME." is NAME; in a pattern "*." asks for names without extension.
      if (!extension.empty() || (dot != std::string_view::npos && pattern && last)) {
        path += '.';
        path += extension.substr(0, 3);
      }
    }
    if (!last) path += '\\';
    at = end + 1;
  }
  return 0;
}

// --- Handle tables -----------------------------------------------------------

std::uint32_t DosKernel::jftAddress(std::uint16_t psp) const {
  std::uint32_t psp0 = Memory::linear(psp, 0);
  std::uint16_t size = memory_.read16(psp0 + kJftSizeOffset);
  if (size == 0 || size > 255) return psp0 + kJftOffset;
  std::uint16_t offset = memory_.read16(psp0 + kJftPointerOffset);
  std::uint16_t segment = memory_.read16(psp0 + kJftPointerOffset + 2);
  return Memory::linear(segment, offset);
}

std::uint16_t DosKernel::jftSize(std::uint16_t psp) const {
  std::uint16_t size = memory_.read16(Memory::linear(psp, kJftSizeOffset));
  return size == 0 || size > 255 ? kStandardJftSize : size;
}

int DosKernel::fileIndex(std::uint16_t handle) const {
  if (handle >= jftSize(process_.psp)) return -1;
  std::uint8_t index = memory_.read8(jftAddress(process_.psp) + handle);
  if (index >= files_.size() || files_[index].references <= 0) return -1;
  return index;
}

DosKernel::OpenFile* DosKernel::file(std::uint16_t handle) {
  int index = fileIndex(handle);
  return index < 0 ? nullptr : &files_[static_cast<std::size_t>(index)];
}

int DosKernel::newFileSlot() {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].references <= 0) return static_cast<int>(i);
  }
  if (files_.size() >= kMaxOpenFiles) return -1;
  files_.emplace_back();
  return static_cast<int>(files_.size() - 1);
}

std::uint16_t DosKernel::installFile(const OpenFile& f, std::uint16_t& handle) {
  std::uint32_t jft = jftAddress(process_.psp);
  std::uint16_t size = jftSize(process_.psp);
  std::uint16_t free = 0;
  while (free < size && memory_.read8(jft + free) != kNoFile) ++free;
  int slot = free < size ? newFileSlot() : -1;
  if (slot < 0) {
    if (f.host >= 0) dos::BestEffort(dos_.close(f.host));  // never handed to the program
    return doserr::kTooManyOpenFiles;
  }
  files_[static_cast<std::size_t>(slot)] = f;
  files_[static_cast<std::size_t>(slot)].references = 1;
  memory_.write8(jft + free, static_cast<std::uint8_t>(slot));
  handle = free;
  return 0;
}

void DosKernel::release(int index) {
  OpenFile& f = files_[static_cast<std::size_t>(index)];
  if (--f.references > 0) return;
  // A close that fails has still given the handle back, as under DOS.
  if (f.host >= 0) dos::BestEffort(dos_.close(f.host));
  f = OpenFile{};
}

void DosKernel::closeHandle(std::uint16_t handle) {
  int index = fileIndex(handle);
  if (index < 0) return;
  memory_.write8(jftAddress(process_.psp) + handle, kNoFile);
  release(index);
}

void DosKernel::openStandardHandles(std::uint16_t psp) {
  std::uint32_t psp0 = Memory::linear(psp, 0);
  memory_.write16(psp0 + kJftSizeOffset, kStandardJftSize);
  memory_.write16(psp0 + kJftPointerOffset, kJftOffset);
  memory_.write16(psp0 + kJftPointerOffset + 2, psp);
  for (std::uint16_t i = 0; i < kStandardJftSize; ++i)
    memory_.write8(psp0 + kJftOffset + i, kNoFile);
  // One CON entry behind the first three, as DOS opens it once and duplicates it.
  const Device standard[] = {Device::kCon, Device::kAux, Device::kPrn};
  std::uint8_t handle = 0;
  for (Device device : standard) {
    int slot = newFileSlot();
    if (slot < 0) return;
    OpenFile& f = files_[static_cast<std::size_t>(slot)];
    f = OpenFile{};
    f.device = device;
    f.access = 2;
    int uses = device == Device::kCon ? 3 : 1;
    f.references = uses;
    for (int i = 0; i < uses; ++i) {
      memory_.write8(psp0 + kJftOffset + handle++, static_cast<std::uint8_t>(slot));
    }
  }
}

void DosKernel::inheritHandles(std::uint16_t parentPsp, std::uint16_t childPsp) {
  std::uint32_t from = jftAddress(parentPsp);
  std::uint16_t count = std::min(jftSize(parentPsp), kStandardJftSize);
  std::uint32_t child0 = Memory::linear(childPsp, 0);
  memory_.write16(child0 + kJftSizeOffset, kStandardJftSize);
  memory_.write16(child0 + kJftPointerOffset, kJftOffset);
  memory_.write16(child0 + kJftPointerOffset + 2, childPsp);
  for (std::uint16_t i = 0; i < kStandardJftSize; ++i) {
    std::uint8_t index = i < count ? memory_.read8(from + i) : kNoFile;
    bool live =
        index < files_.size() && files_[index].references > 0 && (files_[index].access & 0x80) == 0;
    if (live) ++files_[index].references;
    memory_.write8(child0 + kJftOffset + i, live ? index : kNoFile);
  }
}

void DosKernel::closeEveryFile() {
  for (OpenFile& f : files_) {
    // The run is over: nobody is left to hear how a close went.
    if (f.references > 0 && f.host >= 0) dos::BestEffort(dos_.close(f.host));
    f = OpenFile{};
  }
}

void DosKernel::closeAllHandles(std::uint16_t psp) {
  std::uint32_t jft = jftAddress(psp);
  std::uint16_t size = jftSize(psp);
  for (std::uint16_t i = 0; i < size; ++i) {
    std::uint8_t index = memory_.read8(jft + i);
    memory_.write8(jft + i, kNoFile);
    if (index < files_.size() && files_[index].references > 0) release(index);
  }
}

// --- Devices -----------------------------------------------------------------

DosKernel::Device DosKernel::deviceOf(std::string_view dosName) {
  std::size_t slash = dosName.find_last_of("\\/:");
  std::string_view base = slash == std::string_view::npos ? dosName : dosName.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  std::string upper;
  for (char c : base) upper += Upper(c);
  struct Name {
    const char* name;
    Device device;
  };
  static constexpr Name kNames[] = {
      {"CON", Device::kCon},  {"NUL", Device::kNul},  {"PRN", Device::kPrn},
      {"LPT1", Device::kPrn}, {"LPT2", Device::kPrn}, {"LPT3", Device::kPrn},
      {"AUX", Device::kAux},  {"COM1", Device::kAux}, {"COM2", Device::kAux},
      {"COM3", Device::kAux}, {"COM4", Device::kAux},
  };
  for (const Name& n : kNames) {
    if (upper == n.name) return n.device;
  }
  return Device::kNone;
}

std::uint16_t DosKernel::deviceInfo(const OpenFile& f) {
  // Bit 7: a device; for CON bits 0 and 1 (standard input and output) and 4
  // (fast output); bit 2 NUL; bit 5 binary (the printer and serial line
  // always are); bit 6 no end of input yet.
  std::uint16_t raw = f.raw ? 0x20 : 0;
  switch (f.device) {
    case Device::kCon:
      return 0x80D3 | raw;
    case Device::kNul:
      return 0x8084 | raw;
    case Device::kPrn:
    case Device::kAux:
      return 0x80A0;
    case Device::kNone:
      break;
  }
  // A file: its drive, and bit 6 while nothing has been written to it.
  return static_cast<std::uint16_t>(f.drive | (f.written ? 0 : 0x40));
}

std::uint8_t DosKernel::driveOf(std::string_view dosName) const {
  if (dosName.size() >= 2 && dosName[1] == ':') {
    char letter = Upper(dosName[0]);
    if (letter >= 'A' && letter <= 'Z') return static_cast<std::uint8_t>(letter - 'A');
  }
  return dos_.currentDrive();
}

}  // namespace dospc
