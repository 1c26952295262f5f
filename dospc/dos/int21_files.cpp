// Files by handle (3Ch-42h, 45h, 46h, 57h, 5Ah, 5Bh, 67h, 68h, 6Ah, 6Ch) and
// IOCTL (44h), with DOS's devices (dos_names.hpp) in every directory.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "dospc/dos/dos_kernel.hpp"

namespace dospc {

namespace {

// The access bits of an open mode: 0 read, 1 write, 2 both.
constexpr std::uint16_t kAccessMask = 0x07;

}  // namespace

dos::Error DosKernel::openFile(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  std::uint8_t access = mode & kAccessMask;
  if (access > 2) return dos::Error::kInvalidAccess;
  OpenFile f;
  f.access = mode;
  f.drive = driveOf(name);
  f.device = dos::DeviceOf(name);
  if (f.device == Device::kNone) {
    dos::Handle host = -1;
    dos::Error e = dos_.open(name, static_cast<dos::OpenMode>(access), host);
    if (!dos::Ok(e)) return e;
    f.host = host;
  }
  return installFile(f, handle);
}

dos::Error DosKernel::createFile(std::string_view name, std::uint8_t attributes, bool mustBeNew,
                                 std::uint16_t& handle) {
  OpenFile f;
  f.access = 2;
  f.drive = driveOf(name);
  f.device = dos::DeviceOf(name);
  if (f.device == Device::kNone) {
    std::uint8_t existing = 0;
    if (mustBeNew && dos::Ok(dos_.getAttributes(name, existing))) return dos::Error::kFileExists;
    dos::Handle host = -1;
    // Archive is what DOS gives every new file; volume and directory are refused.
    dos::Error e = dos_.create(name, attributes & 0x27, host);
    if (!dos::Ok(e)) return e;
    f.host = host;
  }
  return installFile(f, handle);
}

dos::Error DosKernel::readFile(OpenFile& f, std::uint32_t address, std::uint16_t count,
                               std::uint16_t& done) {
  done = 0;
  if ((f.access & kAccessMask) == 1) return dos::Error::kAccessDenied;
  if (f.hostStream) return readStream(f, address, count, done);
  switch (f.device) {
    case Device::kCon:
      return readConsole(address, count, done, f.raw);
    case Device::kNul:
    case Device::kPrn:
    case Device::kAux:
    case Device::kClock:
      return dos::Error::kOk;  // nothing to read: the end of input at once
    case Device::kNone:
      break;
  }
  std::vector<std::uint8_t> buffer(count);
  std::uint32_t got = 0;
  dos::Error e = dos_.read(f.host, buffer.data(), count, got);
  if (!dos::Ok(e)) return e;
  memory_.writeBlock(address, buffer.data(), got);
  done = static_cast<std::uint16_t>(got);
  return dos::Error::kOk;
}

dos::Error DosKernel::writeFile(OpenFile& f, std::uint32_t address, std::uint16_t count,
                                std::uint16_t& done) {
  done = 0;
  if ((f.access & kAccessMask) == 0) return dos::Error::kAccessDenied;
  if (f.hostStream) return writeStream(f, address, count, done);
  switch (f.device) {
    case Device::kCon:
      // Binary (set by IOCTL): the bytes as they are, TAB drawn as its glyph.
      for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t byte = memory_.read8(address + i);
        if (f.raw) {
          console_.writeChar(byte);
        } else {
          consoleOut(byte);
        }
      }
      done = count;
      return dos::Error::kOk;
    case Device::kNul:
    case Device::kPrn:
    case Device::kAux:
    case Device::kClock:
      done = count;  // swallowed: the PC has no printer, serial line or clock to set
      return dos::Error::kOk;
    case Device::kNone:
      break;
  }
  f.written = true;
  // Writing nothing sets the file's end at the file pointer.
  if (count == 0) return dos_.truncateHere(f.host);
  std::vector<std::uint8_t> buffer(count);
  memory_.readBlock(address, buffer.data(), count);
  std::uint32_t put = 0;
  dos::Error e = dos_.write(f.host, buffer.data(), count, put);
  if (!dos::Ok(e)) return e;
  done = static_cast<std::uint16_t>(put);
  return dos::Error::kOk;
}

void DosKernel::createService(Registers& r, bool mustBeNew) {
  std::uint16_t handle = 0;
  std::string name;
  dos::Error code = pathAt(r.ds, r.dx, name);
  if (dos::Ok(code)) code = createFile(name, r.cl(), mustBeNew, handle);
  if (dos::Ok(code)) r.ax = handle;
  conclude(r, code);
}

// Create or truncate.
void DosKernel::create3C(Registers& r) {
  createService(r, false);
}

void DosKernel::createNew5B(Registers& r) {
  createService(r, true);
}

void DosKernel::open3D(Registers& r) {
  std::uint16_t handle = 0;
  std::string name;
  dos::Error code = pathAt(r.ds, r.dx, name);
  if (dos::Ok(code)) code = openFile(name, r.al(), handle);
  if (dos::Ok(code)) r.ax = handle;
  conclude(r, code);
}

void DosKernel::close3E(Registers& r) {
  if (file(r.bx) == nullptr) {
    fail(r, dos::Error::kInvalidHandle);
    return;
  }
  closeHandle(r.bx);
  succeed(r);
}

void DosKernel::transferService(Registers& r, bool write) {
  OpenFile* f = file(r.bx);
  if (f == nullptr) {
    fail(r, dos::Error::kInvalidHandle);
    return;
  }
  // Console input and output answer Ctrl+C before anything moves.
  if (f->device == Device::kCon && !f->raw && breakSeen()) return;
  std::uint16_t done = 0;
  std::uint32_t address = Memory::linear(r.ds, r.dx);
  dos::Error code = write ? writeFile(*f, address, r.cx, done) : readFile(*f, address, r.cx, done);
  if (dos::Ok(code)) r.ax = done;
  conclude(r, code);
}

void DosKernel::read3F(Registers& r) {
  transferService(r, false);
}

void DosKernel::write40(Registers& r) {
  transferService(r, true);
}

void DosKernel::erase41(Registers& r) {
  std::string name;
  dos::Error code = pathAt(r.ds, r.dx, name);
  if (dos::Ok(code)) {
    // A device or a directory is no file to erase: not found, as DOS
    // searches only files here.
    std::uint8_t attributes = 0;
    bool directory =
        dos::Ok(dos_.getAttributes(name, attributes)) && (attributes & dos::attr::kDirectory) != 0;
    code = dos::DeviceOf(name) != Device::kNone || directory ? dos::Error::kFileNotFound
                                                             : dos_.erase(name);
  }
  conclude(r, code);
}

void DosKernel::seek42(Registers& r) {
  dos::Error code = dos::Error::kOk;
  OpenFile* f = file(r.bx);
  if (f == nullptr) {
    code = dos::Error::kInvalidHandle;
  } else if (r.al() > 2) {
    code = dos::Error::kInvalidFunction;
  } else if (f->device != Device::kNone) {
    r.ax = r.dx = 0;  // a device has no position
  } else {
    auto offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
    std::uint32_t at = 0;
    code = dos_.seek(f->host, offset, static_cast<dos::SeekFrom>(r.al()), at);
    if (dos::Ok(code)) {
      r.ax = static_cast<std::uint16_t>(at & 0xFFFF);
      r.dx = static_cast<std::uint16_t>(at >> 16);
    }
  }
  conclude(r, code);
}

void DosKernel::ioctl44(Registers& r) {
  conclude(r, ioctl(r));
}

void DosKernel::duplicate45(Registers& r) {
  int index = fileIndex(r.bx);
  if (index < 0) {
    fail(r, dos::Error::kInvalidHandle);
    return;
  }
  std::uint32_t jft = jftAddress(process_.psp);
  std::uint16_t size = jftSize(process_.psp);
  std::uint16_t target = 0;
  while (target < size && memory_.read8(jft + target) != kNoFile) ++target;
  if (target == size) {
    fail(r, dos::Error::kTooManyOpenFiles);
    return;
  }
  r.ax = target;
  ++files_[static_cast<std::size_t>(index)].references;
  memory_.write8(jft + target, static_cast<std::uint8_t>(index));
  succeed(r);
}

// Force duplicate: handle CX becomes BX.
void DosKernel::forceDuplicate46(Registers& r) {
  int index = fileIndex(r.bx);
  if (index < 0 || r.cx >= jftSize(process_.psp)) {
    fail(r, dos::Error::kInvalidHandle);
    return;
  }
  std::uint16_t target = r.cx;
  if (target != r.bx) {
    closeHandle(target);
    ++files_[static_cast<std::size_t>(index)].references;
    memory_.write8(jftAddress(process_.psp) + target, static_cast<std::uint8_t>(index));
  }
  succeed(r);
}

// Date and time of an open file: AL 0 get, 1 set.
void DosKernel::fileTime57(Registers& r) {
  dos::Error code = dos::Error::kOk;
  OpenFile* f = file(r.bx);
  if (f == nullptr) {
    code = dos::Error::kInvalidHandle;
  } else if (r.al() > 1) {
    code = dos::Error::kInvalidFunction;
  } else if (f->device != Device::kNone) {
    // A device has no date of its own: it shows today's.
    LocalTime now = dos_.now();
    if (r.al() == 0) {
      r.cx = static_cast<std::uint16_t>((now.hour << 11) | (now.minute << 5) | (now.second / 2));
      r.dx = static_cast<std::uint16_t>(((now.year - 1980) << 9) | (now.month << 5) | now.day);
    }
  } else if (r.al() == 0) {
    std::uint16_t date = 0, time = 0;
    code = dos_.fileTime(f->host, date, time);
    if (dos::Ok(code)) {
      r.cx = time;
      r.dx = date;
    }
  } else {
    code = dos_.setFileTime(f->host, r.dx, r.cx);
  }
  conclude(r, code);
}

// A new file with a unique name in the directory DS:DX names.
void DosKernel::createTemporary5A(Registers& r) {
  std::string directory;
  dos::Error code = pathAt(r.ds, r.dx, directory);
  if (!dos::Ok(code)) {
    fail(r, code);
    return;
  }
  if (!directory.empty() && directory.back() != '\\' && directory.back() != ':') {
    directory += '\\';
  }
  LocalTime now = dos_.now();
  unsigned seed = static_cast<unsigned>(now.hour * 360000 + now.minute * 6000 + now.second * 100 +
                                        now.hundredths);
  code = dos::Error::kFileExists;
  for (int attempt = 0; attempt < 64 && code == dos::Error::kFileExists; ++attempt) {
    char name[9];
    std::snprintf(name, sizeof name, "%08X", (seed + static_cast<unsigned>(attempt)) * 2654435761u);
    std::uint16_t handle = 0;
    code = createFile(directory + name, r.cl(), true, handle);
    if (dos::Ok(code)) {
      writeName(r.ds, r.dx, directory + name, 128);
      r.ax = handle;
    }
  }
  conclude(r, code);
}

// Handle count: the table in the PSP holds 20.
void DosKernel::handleCount67(Registers& r) {
  conclude(r, r.bx > jftSize(process_.psp) ? dos::Error::kNotEnoughMemory : dos::Error::kOk);
}

// Commit (68h, and 6Ah as DOS 4 named it).
void DosKernel::commit68(Registers& r) {
  dos::Error code = dos::Error::kOk;
  OpenFile* f = file(r.bx);
  if (f == nullptr) {
    code = dos::Error::kInvalidHandle;
  } else if (f->device == Device::kNone) {
    code = dos_.flush(f->host);
  }
  conclude(r, code);
}

// Extended open or create.
void DosKernel::extendedOpen6C(Registers& r) {
  if (r.al() != 0) {
    fail(r, dos::Error::kInvalidFunction);
    return;
  }
  std::string name;
  dos::Error code = pathAt(r.ds, r.si, name);
  if (!dos::Ok(code)) {
    fail(r, code);
    return;
  }
  std::uint8_t ifExists = r.dl() & 0x0F, ifMissing = r.dl() >> 4;
  if (ifExists > 2 || ifMissing > 1) {
    fail(r, dos::Error::kInvalidFunction);
    return;
  }
  std::uint8_t attributes = 0;
  bool exists =
      dos::DeviceOf(name) != Device::kNone || dos::Ok(dos_.getAttributes(name, attributes));
  std::uint16_t handle = 0;
  std::uint16_t action = 0;
  if (exists && ifExists == 1) {
    code = openFile(name, r.bl(), handle);
    action = 1;
  } else if (exists && ifExists == 2) {
    code = createFile(name, r.cl(), false, handle);
    action = 3;
  } else if (!exists && ifMissing == 1) {
    code = createFile(name, r.cl(), true, handle);
    action = 2;
  } else {
    code = exists ? dos::Error::kFileExists : dos::Error::kFileNotFound;
  }
  if (dos::Ok(code) && action != 1 && (r.bl() & kAccessMask) > 2) {
    closeHandle(handle);
    code = dos::Error::kInvalidAccess;
  }
  if (dos::Ok(code)) {
    // The open mode asked for (no-inherit included) holds for a created file too.
    files_[static_cast<std::size_t>(fileIndex(handle))].access = r.bl();
    r.ax = handle;
    r.cx = action;
  }
  conclude(r, code);
}

dos::Error DosKernel::ioctl(Registers& r) {
  switch (r.al()) {
    case 0x00:  // device information
    case 0x01:  // set device information
    case 0x06:  // input status
    case 0x07:  // output status
    case 0x0A:  // handle is remote
    {
      OpenFile* f = file(r.bx);
      if (f == nullptr) return dos::Error::kInvalidHandle;
      std::uint16_t info = deviceInfo(*f);
      if (r.al() == 0x00) {
        r.dx = info;
        r.ax = info;
      } else if (r.al() == 0x01) {
        // A host stream stands for a file: it has no device bits to set.
        if (f->device == Device::kNone || f->hostStream || r.dh() != 0)
          return dos::Error::kInvalidFunction;
        f->raw = (r.dl() & 0x20) != 0;
      } else if (r.al() == 0x06) {
        bool ready = true;
        if (f->device == Device::kCon) {
          ready = pendingScan_ != 0 || !conInput_.empty() || console_.keyReady();
        } else if (f->hostStream) {
          ready = f->stream == StandardStreams::kInput && byteReady(*f);
        } else if (f->device != Device::kNone) {
          ready = false;
        } else {
          // A file is ready for input until its end.
          std::uint32_t at = 0, size = 0;
          ready = dos::Ok(dos_.seek(f->host, 0, dos::SeekFrom::kCurrent, at)) &&
                  dos::Ok(dos_.fileSize(f->host, size)) && at < size;
        }
        r.setAl(ready ? 0xFF : 0x00);
      } else if (r.al() == 0x07) {
        r.setAl(0xFF);
      } else {
        r.dx = static_cast<std::uint16_t>(info & 0x7FFF);  // nothing here is remote
      }
      return dos::Error::kOk;
    }
    case 0x08:    // removable media
    case 0x09: {  // drive is remote
      std::uint8_t drive =
          r.bl() == 0 ? dos_.currentDrive() : static_cast<std::uint8_t>(r.bl() - 1);
      if (!dos_.driveValid(drive)) return dos::Error::kInvalidDrive;
      if (r.al() == 0x08) {
        r.ax = 1;  // fixed: every drive is a host directory
      } else {
        r.dx = 0;  // local
      }
      return dos::Error::kOk;
    }
    default:
      return dos::Error::kInvalidFunction;
  }
}

}  // namespace dospc
