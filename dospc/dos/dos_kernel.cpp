// The kernel's common parts: results and errors, names in the PC's memory,
// and the handle tables.
#include "dospc/dos/dos_kernel.hpp"

#include <algorithm>

#include "platform/ascii.hpp"

namespace dospc {

namespace {

constexpr std::size_t kLongestName = 127;

}  // namespace

DosKernel::DosKernel(dos::Dos& dos, Memory& memory, ConsoleDevice& console, ProcessInfo& process,
                     StandardStreams* streams)
    : dos_(dos), memory_(memory), console_(console), process_(process), streams_(streams) {}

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

void DosKernel::fail(Registers& r, dos::Error e) {
  lastError_ = e;
  r.ax = static_cast<std::uint16_t>(e);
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

dos::Error DosKernel::pathAt(std::uint16_t segment, std::uint16_t offset, std::string& path,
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
        // The dot parts base from extension below; a blank inside a name
        // passes, as DOS lets these calls make such names.
        bool wildcard = c == '*' || c == '?';
        bool allowed = dos::InShortName(c) || c == '.' || c == ' ' || (wildcard && pattern && last);
        if (!allowed) return dos::Error::kPathNotFound;
      }
      std::size_t dot = part.find('.');
      std::string_view base = part.substr(0, dot);
      std::string_view extension = dot == std::string_view::npos ? "" : part.substr(dot + 1);
      if (base.empty() || extension.find('.') != std::string_view::npos) {
        return dos::Error::kPathNotFound;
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
  return dos::Error::kOk;
}

// --- Handle tables -----------------------------------------------------------

std::uint32_t DosKernel::jftAddress(std::uint16_t psp) const {
  std::uint32_t psp0 = Memory::linear(psp, 0);
  std::uint16_t size = memory_.read16(psp0 + psp::kHandleCount);
  if (size == 0 || size > 255) return psp0 + psp::kHandles;
  std::uint16_t offset = memory_.read16(psp0 + psp::kHandlePointer);
  std::uint16_t segment = memory_.read16(psp0 + psp::kHandlePointer + 2);
  return Memory::linear(segment, offset);
}

std::uint16_t DosKernel::jftSize(std::uint16_t psp) const {
  std::uint16_t size = memory_.read16(Memory::linear(psp, psp::kHandleCount));
  return size == 0 || size > 255 ? psp::kStandardHandles : size;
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

dos::Error DosKernel::installFile(const OpenFile& f, std::uint16_t& handle) {
  std::uint32_t jft = jftAddress(process_.psp);
  std::uint16_t size = jftSize(process_.psp);
  std::uint16_t free = 0;
  while (free < size && memory_.read8(jft + free) != kNoFile) ++free;
  int slot = free < size ? newFileSlot() : -1;
  if (slot < 0) {
    if (f.host >= 0) dos::BestEffort(dos_.close(f.host));  // never handed to the program
    return dos::Error::kTooManyOpenFiles;
  }
  files_[static_cast<std::size_t>(slot)] = f;
  files_[static_cast<std::size_t>(slot)].references = 1;
  memory_.write8(jft + free, static_cast<std::uint8_t>(slot));
  handle = free;
  return dos::Error::kOk;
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
  EmptyHandleTable(memory_, psp);
  auto place = [&](const OpenFile& entry, const std::vector<std::uint8_t>& handles) {
    int slot = handles.empty() ? -1 : newFileSlot();
    if (slot < 0) return;
    OpenFile& f = files_[static_cast<std::size_t>(slot)];
    f = entry;
    f.references = static_cast<int>(handles.size());
    for (std::uint8_t h : handles)
      memory_.write8(psp0 + psp::kHandles + h, static_cast<std::uint8_t>(slot));
  };
  OpenFile con;
  con.device = Device::kCon;
  con.access = 2;
  // One CON entry behind those of the first three that are the console, as
  // DOS opens it once and duplicates it; a host stream that is a file or a
  // pipe is an entry of its own, open for its direction only.
  std::vector<std::uint8_t> consoleHandles;
  for (std::uint8_t n = 0; n < 3; ++n) {
    auto stream = static_cast<StandardStreams::Stream>(n);
    if (streams_ == nullptr || !streams_->redirected(stream)) {
      consoleHandles.push_back(n);
      continue;
    }
    OpenFile f;
    f.device = Device::kNul;
    f.hostStream = true;
    f.stream = stream;
    f.access = stream == StandardStreams::kInput ? 0 : 1;
    f.written = stream != StandardStreams::kInput;
    place(f, {n});
  }
  place(con, consoleHandles);
  OpenFile aux;
  aux.device = Device::kAux;
  aux.access = 2;
  place(aux, {3});
  OpenFile prn = aux;
  prn.device = Device::kPrn;
  place(prn, {4});
}

void DosKernel::inheritHandles(std::uint16_t parentPsp, std::uint16_t childPsp) {
  std::uint32_t from = jftAddress(parentPsp);
  std::uint16_t count = std::min(jftSize(parentPsp), psp::kStandardHandles);
  std::uint32_t child0 = Memory::linear(childPsp, 0);
  EmptyHandleTable(memory_, childPsp);
  for (std::uint16_t i = 0; i < psp::kStandardHandles; ++i) {
    std::uint8_t index = i < count ? memory_.read8(from + i) : kNoFile;
    bool live =
        index < files_.size() && files_[index].references > 0 && (files_[index].access & 0x80) == 0;
    if (live) ++files_[index].references;
    memory_.write8(child0 + psp::kHandles + i, live ? index : kNoFile);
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

std::uint16_t DosKernel::deviceInfo(const OpenFile& f) {
  // Bit 7: a device; for CON bits 0 and 1 (standard input and output) and 4
  // (fast output); bit 2 NUL; bit 3 the clock; bit 5 binary (the printer and serial line
  // always are); bit 6 no end of input yet.
  std::uint16_t raw = f.raw ? 0x20 : 0;
  // A host stream is a file of DOS's redirection, on drive C: no device (a
  // program's run time takes it for no terminal); bit 6 while unwritten.
  if (f.hostStream) return f.stream == StandardStreams::kInput ? 0x0042 : 0x0002;
  switch (f.device) {
    case Device::kCon:
      return 0x80D3 | raw;
    case Device::kNul:
      return 0x8084 | raw;
    case Device::kClock:
      return 0x8088 | raw;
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
    char letter = UpperAscii(dosName[0]);
    if (letter >= 'A' && letter <= 'Z') return static_cast<std::uint8_t>(letter - 'A');
  }
  return dos_.currentDrive();
}

}  // namespace dospc
