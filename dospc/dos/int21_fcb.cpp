// File control blocks (0Fh-17h, 21h-24h, 27h, 28h) and parsing a file name
// into one (29h). An opened FCB remembers its file in its reserved bytes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dospc/dos/dos_kernel.hpp"
#include "platform/ascii.hpp"

namespace dospc {

namespace {

// Offsets in the standard FCB.
constexpr std::uint32_t kDrive = 0x00, kName = 0x01, kBlock = 0x0C, kRecordSize = 0x0E,
                        kFileSize = 0x10, kDate = 0x14, kTime = 0x16, kOpenFile = 0x18,
                        kOpenMark = 0x19, kSearch = 0x0C, kRecord = 0x20, kRandom = 0x21,
                        kNewName = 0x11;
constexpr std::uint8_t kMark = 0x5A;
constexpr std::uint8_t kOk = 0x00, kEnd = 0x01, kSegmentFull = 0x02, kPartial = 0x03,
                       kFailed = 0xFF;

// The 11 bytes of an FCB name hold DOS name characters, "?" where allowed.
bool ValidEleven(const char* eleven, bool wildcards) {
  // Blanks pad the fields.
  for (int i = 0; i < 11; ++i) {
    char c = eleven[i];
    if (!dos::InShortName(c) && c != ' ' && !(c == '?' && wildcards)) return false;
  }
  return eleven[0] != ' ';
}

bool IsNameTerminator(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || std::strchr(".\"/\\[]|<>+=;,:", c) != nullptr;
}

// "NAME.EXT" of the 11 bytes of a directory entry, blanks dropped.
std::string DotName(const char* eleven) {
  std::string base(eleven, 8), extension(eleven + 8, 3);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!extension.empty() && extension.back() == ' ') extension.pop_back();
  return extension.empty() ? base : base + "." + extension;
}

}  // namespace

struct DosKernel::Fcb {
  std::uint32_t header = 0;  // the extended header, or the FCB itself
  std::uint32_t at = 0;      // the standard FCB
  bool extended = false;
  std::uint8_t attributes = 0;
  std::string path;  // "X:NAME.EXT"
  std::uint8_t drive = 0;
  char eleven[11] = {};
};

DosKernel::Fcb DosKernel::fcbAt(std::uint16_t segment, std::uint16_t offset) const {
  Fcb fcb;
  fcb.header = Memory::linear(segment, offset);
  fcb.at = fcb.header;
  if (memory_.read8(fcb.header) == 0xFF) {
    fcb.extended = true;
    fcb.attributes = memory_.read8(fcb.header + 6);
    fcb.at = fcb.header + 7;
  }
  std::uint8_t drive = memory_.read8(fcb.at + kDrive);
  fcb.drive = drive == 0 ? dos_.currentDrive() : static_cast<std::uint8_t>(drive - 1);
  memory_.readBlock(fcb.at + kName, fcb.eleven, sizeof fcb.eleven);
  for (char& c : fcb.eleven) c = UpperAscii(c);
  fcb.path = std::string(1, static_cast<char>('A' + std::min<std::uint8_t>(fcb.drive, 25))) + ":" +
             DotName(fcb.eleven);
  return fcb;
}

std::uint8_t DosKernel::fcbOpen(const Fcb& fcb, bool create) {
  if (!dos_.driveValid(fcb.drive) || !ValidEleven(fcb.eleven, false)) return kFailed;
  OpenFile f;
  f.fcb = true;
  f.access = 2;
  f.drive = fcb.drive;
  f.device = dos::DeviceOf(fcb.path);
  std::uint32_t size = 0;
  std::uint16_t date = 0, time = 0;
  if (f.device == Device::kNone) {
    dos::Handle host = -1;
    dos::Error e = create ? dos_.create(fcb.path, fcb.attributes & 0x27, host)
                          : dos_.open(fcb.path, dos::OpenMode::kReadWrite, host);
    if (!create && e == dos::Error::kAccessDenied) {
      // A read-only file opens for reading, as DOS opens it through an FCB.
      e = dos_.open(fcb.path, dos::OpenMode::kRead, host);
      f.access = 0;
    }
    if (!dos::Ok(e)) return kFailed;
    f.host = host;
    dos::BestEffort(dos_.fileSize(host, size));  // a size that cannot be read is 0
    dos::BestEffort(dos_.fileTime(host, date, time));
  }
  int slot = newFileSlot();
  if (slot < 0) {
    if (f.host >= 0) dos::BestEffort(dos_.close(f.host));  // never reached the program
    return kFailed;
  }
  f.references = 1;
  files_[static_cast<std::size_t>(slot)] = f;
  memory_.write8(fcb.at + kDrive, static_cast<std::uint8_t>(fcb.drive + 1));
  memory_.write16(fcb.at + kBlock, 0);
  memory_.write16(fcb.at + kRecordSize, 128);
  memory_.write16(fcb.at + kFileSize, static_cast<std::uint16_t>(size));
  memory_.write16(fcb.at + kFileSize + 2, static_cast<std::uint16_t>(size >> 16));
  memory_.write16(fcb.at + kDate, date);
  memory_.write16(fcb.at + kTime, time);
  memory_.write8(fcb.at + kOpenFile, static_cast<std::uint8_t>(slot));
  memory_.write8(fcb.at + kOpenMark, kMark);
  return kOk;
}

std::uint8_t DosKernel::fcbClose(const Fcb& fcb) {
  std::uint8_t slot = memory_.read8(fcb.at + kOpenFile);
  if (memory_.read8(fcb.at + kOpenMark) != kMark || slot >= files_.size() || !files_[slot].fcb ||
      files_[slot].references <= 0) {
    return kFailed;
  }
  memory_.write8(fcb.at + kOpenMark, 0);
  OpenFile& f = files_[slot];
  // The date and time the program put into the FCB go to the file.
  if (f.host >= 0 && f.written) {
    dos::BestEffort(
        dos_.setFileTime(f.host, memory_.read16(fcb.at + kDate), memory_.read16(fcb.at + kTime)));
  }
  release(slot);
  return kOk;
}

std::uint8_t DosKernel::fcbTransfer(const Fcb& fcb, bool write, std::uint32_t record,
                                    std::uint16_t count, std::uint16_t& records) {
  records = 0;
  std::uint8_t slot = memory_.read8(fcb.at + kOpenFile);
  if (memory_.read8(fcb.at + kOpenMark) != kMark || slot >= files_.size() || !files_[slot].fcb ||
      files_[slot].references <= 0) {
    return kFailed;
  }
  OpenFile& f = files_[slot];
  std::uint32_t size = memory_.read16(fcb.at + kRecordSize);
  if (size == 0) {
    size = 128;
    memory_.write16(fcb.at + kRecordSize, 128);
  }
  std::uint32_t bytes = size * count;
  std::uint32_t dta = Memory::linear(process_.dtaSegment, process_.dtaOffset);
  if (process_.dtaOffset + bytes > 0x10000) return kSegmentFull;
  if (f.device != Device::kNone) {
    // A device takes every record and gives none.
    records = write ? count : 0;
    return write ? kOk : kEnd;
  }
  std::uint32_t at = 0;
  if (!dos::Ok(
          dos_.seek(f.host, static_cast<std::int32_t>(record * size), dos::SeekFrom::kStart, at))) {
    return kEnd;
  }
  std::vector<std::uint8_t> buffer(bytes, 0);
  std::uint32_t done = 0;
  if (write) {
    if ((f.access & 7) == 0) return kEnd;
    f.written = true;
    if (count == 0) {
      if (!dos::Ok(dos_.truncateHere(f.host))) return kEnd;
    } else {
      memory_.readBlock(dta, buffer.data(), bytes);
      if (!dos::Ok(dos_.write(f.host, buffer.data(), bytes, done))) return kEnd;
    }
    records = static_cast<std::uint16_t>(done / size);
    std::uint32_t length = 0;
    dos::BestEffort(dos_.fileSize(f.host, length));  // the FCB keeps its old size then
    if (length != 0 || count == 0) {
      memory_.write16(fcb.at + kFileSize, static_cast<std::uint16_t>(length));
      memory_.write16(fcb.at + kFileSize + 2, static_cast<std::uint16_t>(length >> 16));
    }
    return done == bytes ? kOk : kEnd;
  }
  if (!dos::Ok(dos_.read(f.host, buffer.data(), bytes, done)) || done == 0) return kEnd;
  // A last record that is short arrives filled up with zeros.
  records = static_cast<std::uint16_t>((done + size - 1) / size);
  memory_.writeBlock(dta, buffer.data(), records * size);
  return done == bytes ? kOk : kPartial;
}

std::uint8_t DosKernel::fcbFind(const Fcb& fcb, bool first) {
  if (first && !ValidEleven(fcb.eleven, true)) return kFailed;
  dos::FindData* data = nullptr;
  dos::Error e = dos::Error::kNoMoreFiles;
  std::uint32_t serial = 0;
  std::uint8_t mask = fcb.extended ? fcb.attributes : 0;
  if (first) {
    dos::FindData fresh;
    if (mask == 0x08) return kFailed;  // the drives have no volume label
    e = nextShown(fresh, true, fcb.path, mask);
    if (!dos::Ok(e)) return kFailed;
    serial = keepSearch(fresh);
    memory_.write16(fcb.at + kSearch, static_cast<std::uint16_t>(serial));
    memory_.write16(fcb.at + kSearch + 2, static_cast<std::uint16_t>(serial >> 16));
    data = search(serial);
  } else {
    serial = memory_.read16(fcb.at + kSearch) |
             (static_cast<std::uint32_t>(memory_.read16(fcb.at + kSearch + 2)) << 16);
    data = search(serial);
    if (data == nullptr) return kFailed;
    if (!dos::Ok(nextShown(*data, false, {}, 0))) {
      searches_.erase(serial);
      return kFailed;
    }
  }
  // The DTA gets an FCB of the entry: drive, then the directory entry, behind
  // an extended header when the search came through one.
  std::uint32_t dta = Memory::linear(process_.dtaSegment, process_.dtaOffset);
  std::uint8_t entry[33 + 7] = {};
  std::size_t at = 0;
  if (fcb.extended) {
    entry[0] = 0xFF;
    entry[6] = data->attributes;
    at = 7;
  }
  entry[at] = static_cast<std::uint8_t>(fcb.drive + 1);
  char eleven[11];
  FcbForm(shownName(*data), eleven);
  std::memcpy(entry + at + 1, eleven, 11);
  entry[at + 12] = data->attributes;
  entry[at + 23] = static_cast<std::uint8_t>(data->time);
  entry[at + 24] = static_cast<std::uint8_t>(data->time >> 8);
  entry[at + 25] = static_cast<std::uint8_t>(data->date);
  entry[at + 26] = static_cast<std::uint8_t>(data->date >> 8);
  for (int i = 0; i < 4; ++i) entry[at + 29 + i] = static_cast<std::uint8_t>(data->size >> (8 * i));
  memory_.writeBlock(dta, entry, static_cast<std::uint32_t>(at + 33));
  return kOk;
}

std::uint8_t DosKernel::fcbErase(const Fcb& fcb) {
  if (!ValidEleven(fcb.eleven, true)) return kFailed;
  std::uint8_t mask = fcb.extended ? (fcb.attributes & 0x06) : 0;
  dos::FindData data;
  std::vector<std::string> names;
  for (dos::Error e = nextShown(data, true, fcb.path, mask); dos::Ok(e);
       e = nextShown(data, false, {}, 0)) {
    if ((data.attributes & 0x18) == 0) names.push_back(shownName(data));
  }
  bool erased = false;
  std::string directory = fcb.path.substr(0, 2);
  for (const std::string& name : names) erased |= dos::Ok(dos_.erase(directory + name));
  return erased ? kOk : kFailed;
}

std::uint8_t DosKernel::fcbRename(const Fcb& fcb) {
  char wanted[11];
  memory_.readBlock(fcb.at + kNewName, wanted, sizeof wanted);
  for (char& c : wanted) c = UpperAscii(c);
  if (!ValidEleven(fcb.eleven, true) || !ValidEleven(wanted, true)) return kFailed;
  std::uint8_t mask = fcb.extended ? (fcb.attributes & 0x16) : 0;
  dos::FindData data;
  std::vector<std::string> names;
  for (dos::Error e = nextShown(data, true, fcb.path, mask); dos::Ok(e);
       e = nextShown(data, false, {}, 0)) {
    if ((data.attributes & 0x08) == 0) names.push_back(shownName(data));
  }
  if (names.empty()) return kFailed;
  std::string directory = fcb.path.substr(0, 2);
  for (const std::string& name : names) {
    char old[11], made[11];
    FcbForm(name, old);
    // A "?" in the new name keeps the old name's character there.
    for (int i = 0; i < 11; ++i) made[i] = wanted[i] == '?' ? old[i] : wanted[i];
    if (dos::DeviceOf(DotName(made)) != Device::kNone) return kFailed;
    if (!dos::Ok(dos_.rename(directory + name, directory + DotName(made)))) return kFailed;
  }
  return kOk;
}

void DosKernel::parseFileName29(Registers& r) {
  std::uint8_t flags = r.al();
  std::uint32_t fcb = Memory::linear(r.es, r.di);
  auto peek = [&](std::uint16_t at) {
    return static_cast<char>(memory_.read8(Memory::linear(r.ds, at)));
  };
  std::uint16_t si = r.si;
  while (peek(si) == ' ' || peek(si) == '\t') ++si;
  if ((flags & 0x01) != 0 && std::strchr(":.;,=+", peek(si)) != nullptr && peek(si) != '\0') {
    ++si;
    while (peek(si) == ' ' || peek(si) == '\t') ++si;
  }
  std::uint8_t result = 0;
  char letter = UpperAscii(peek(si));
  if (letter >= 'A' && letter <= 'Z' && peek(static_cast<std::uint16_t>(si + 1)) == ':') {
    auto drive = static_cast<std::uint8_t>(letter - 'A');
    bool valid = dos_.driveValid(drive);
    if (!valid) result = 0xFF;
    // A drive that is not there is noted as none.
    memory_.write8(fcb, valid ? static_cast<std::uint8_t>(drive + 1) : 0);
    si = static_cast<std::uint16_t>(si + 2);
  } else if ((flags & 0x02) == 0) {
    memory_.write8(fcb, 0);
  }
  // A field: up to `width` characters, "*" filling the rest with "?".
  // Parsing stops at the field's width: what follows is left for the caller.
  auto field = [&](std::uint32_t at, int width, bool keep) {
    char out[8];
    int n = 0;
    while (n < width && !IsNameTerminator(peek(si))) {
      char c = UpperAscii(peek(si));
      ++si;
      if (c == '*') {
        while (n < width) out[n++] = '?';
        break;
      }
      out[n++] = c;
    }
    if (n == 0 && keep) return;
    while (n < width) out[n++] = ' ';
    memory_.writeBlock(at, out, static_cast<std::uint32_t>(width));
  };
  field(fcb + 1, 8, (flags & 0x04) != 0);
  if (peek(si) == '.') {
    ++si;
    field(fcb + 9, 3, false);
  } else if ((flags & 0x08) == 0) {
    memory_.writeBlock(fcb + 9, "   ", 3);
  }
  if (result == 0) {
    for (std::uint32_t i = 1; i < 12; ++i) {
      if (memory_.read8(fcb + i) == '?') result = 1;
    }
  }
  r.si = si;
  r.setAl(result);
}

std::uint32_t DosKernel::fcbRecord(const Fcb& fcb) const {
  return static_cast<std::uint32_t>(memory_.read16(fcb.at + kBlock)) * 128 +
         memory_.read8(fcb.at + kRecord);
}

void DosKernel::setFcbPosition(const Fcb& fcb, std::uint32_t record) {
  memory_.write16(fcb.at + kBlock, static_cast<std::uint16_t>(record / 128));
  memory_.write8(fcb.at + kRecord, static_cast<std::uint8_t>(record % 128));
}

std::uint32_t DosKernel::fcbRandom(const Fcb& fcb) const {
  std::uint32_t value = memory_.read16(fcb.at + kRandom) |
                        (static_cast<std::uint32_t>(memory_.read16(fcb.at + kRandom + 2)) << 16);
  // With records of 64 bytes and more, the random record has three bytes.
  return memory_.read16(fcb.at + kRecordSize) >= 64 ? value & 0xFFFFFF : value;
}

void DosKernel::setFcbRandom(const Fcb& fcb, std::uint32_t value) {
  memory_.write16(fcb.at + kRandom, static_cast<std::uint16_t>(value));
  if (memory_.read16(fcb.at + kRecordSize) >= 64) {
    memory_.write8(fcb.at + kRandom + 2, static_cast<std::uint8_t>(value >> 16));
  } else {
    memory_.write16(fcb.at + kRandom + 2, static_cast<std::uint16_t>(value >> 16));
  }
}

// Each FCB function takes the FCB at DS:DX and answers in AL.

void DosKernel::openFcb0F(Registers& r) {
  r.setAl(fcbOpen(fcbAt(r.ds, r.dx), false));
}

void DosKernel::closeFcb10(Registers& r) {
  r.setAl(fcbClose(fcbAt(r.ds, r.dx)));
}

void DosKernel::findFirstFcb11(Registers& r) {
  r.setAl(fcbFind(fcbAt(r.ds, r.dx), true));
}

void DosKernel::findNextFcb12(Registers& r) {
  r.setAl(fcbFind(fcbAt(r.ds, r.dx), false));
}

void DosKernel::eraseFcb13(Registers& r) {
  r.setAl(fcbErase(fcbAt(r.ds, r.dx)));
}

void DosKernel::sequentialTransfer(Registers& r, bool write) {
  Fcb fcb = fcbAt(r.ds, r.dx);
  std::uint16_t records = 0;
  std::uint32_t record = fcbRecord(fcb);
  std::uint8_t al = fcbTransfer(fcb, write, record, 1, records);
  if (al == kOk || al == kPartial) setFcbPosition(fcb, record + 1);
  r.setAl(al);
}

void DosKernel::readSequential14(Registers& r) {
  sequentialTransfer(r, false);
}

void DosKernel::writeSequential15(Registers& r) {
  sequentialTransfer(r, true);
}

void DosKernel::createFcb16(Registers& r) {
  r.setAl(fcbOpen(fcbAt(r.ds, r.dx), true));
}

void DosKernel::renameFcb17(Registers& r) {
  r.setAl(fcbRename(fcbAt(r.ds, r.dx)));
}

void DosKernel::randomTransfer(Registers& r, bool write) {
  Fcb fcb = fcbAt(r.ds, r.dx);
  std::uint16_t records = 0;
  std::uint32_t record = fcbRandom(fcb);
  setFcbPosition(fcb, record);
  r.setAl(fcbTransfer(fcb, write, record, 1, records));
}

void DosKernel::readRandom21(Registers& r) {
  randomTransfer(r, false);
}

void DosKernel::writeRandom22(Registers& r) {
  randomTransfer(r, true);
}

// The file's size in records, into the random record field.
void DosKernel::fileSizeFcb23(Registers& r) {
  Fcb fcb = fcbAt(r.ds, r.dx);
  std::uint8_t al = kFailed;
  dos::Handle host = -1;
  std::uint32_t size = 0;
  if (dos::DeviceOf(fcb.path) == Device::kNone &&
      dos::Ok(dos_.open(fcb.path, dos::OpenMode::kRead, host))) {
    dos::Error e = dos_.fileSize(host, size);
    dos::BestEffort(dos_.close(host));  // read-only: nothing to lose
    if (dos::Ok(e)) {
      std::uint32_t recordSize = memory_.read16(fcb.at + kRecordSize);
      if (recordSize == 0) recordSize = 128;
      setFcbRandom(fcb, (size + recordSize - 1) / recordSize);
      al = kOk;
    }
  }
  r.setAl(al);
}

void DosKernel::setRandomRecord24(Registers& r) {
  Fcb fcb = fcbAt(r.ds, r.dx);
  setFcbRandom(fcb, fcbRecord(fcb));
  r.setAl(kOk);
}

void DosKernel::randomBlockTransfer(Registers& r, bool write) {
  Fcb fcb = fcbAt(r.ds, r.dx);
  std::uint16_t records = 0;
  std::uint32_t record = fcbRandom(fcb);
  std::uint8_t al = fcbTransfer(fcb, write, record, r.cx, records);
  setFcbRandom(fcb, record + records);
  setFcbPosition(fcb, record + records);
  r.cx = records;
  r.setAl(al);
}

void DosKernel::readRandomBlock27(Registers& r) {
  randomBlockTransfer(r, false);
}

void DosKernel::writeRandomBlock28(Registers& r) {
  randomBlockTransfer(r, true);
}

}  // namespace dospc
