// Files by handle (3Ch-46h, 57h, 5Ah, 5Bh, 68h, 6Ch) and IOCTL (44h), with
// CON, NUL, PRN and AUX as devices in every directory.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "dospc/dos/dos_kernel.hpp"

namespace dospc {

namespace {

// The access bits of an open mode: 0 read, 1 write, 2 both.
constexpr std::uint16_t kAccessMask = 0x07;

}  // namespace

std::uint16_t DosKernel::openFile(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  std::uint8_t access = mode & kAccessMask;
  if (access > 2) return doserr::kInvalidAccess;
  OpenFile f;
  f.access = mode;
  f.drive = driveOf(name);
  f.device = deviceOf(name);
  if (f.device == Device::kNone) {
    dos::Handle host = -1;
    dos::Error e = dos_.open(name, static_cast<dos::OpenMode>(access), host);
    if (!dos::Ok(e)) return static_cast<std::uint16_t>(e);
    f.host = host;
  }
  return installFile(f, handle);
}

std::uint16_t DosKernel::createFile(std::string_view name, std::uint8_t attributes, bool mustBeNew,
                                    std::uint16_t& handle) {
  OpenFile f;
  f.access = 2;
  f.drive = driveOf(name);
  f.device = deviceOf(name);
  if (f.device == Device::kNone) {
    std::uint8_t existing = 0;
    if (mustBeNew && dos::Ok(dos_.getAttributes(name, existing))) return doserr::kFileExists;
    dos::Handle host = -1;
    // Archive is what DOS gives every new file; volume and directory are refused.
    dos::Error e = dos_.create(name, attributes & 0x27, host);
    if (!dos::Ok(e)) return static_cast<std::uint16_t>(e);
    f.host = host;
  }
  return installFile(f, handle);
}

std::uint16_t DosKernel::readFile(OpenFile& f, std::uint32_t address, std::uint16_t count,
                                  std::uint16_t& done) {
  done = 0;
  if ((f.access & kAccessMask) == 1) return doserr::kAccessDenied;
  switch (f.device) {
    case Device::kCon:
      return readConsole(address, count, done, f.raw);
    case Device::kNul:
    case Device::kPrn:
    case Device::kAux:
      return 0;  // nothing to read: the end of input at once
    case Device::kNone:
      break;
  }
  std::vector<std::uint8_t> buffer(count);
  std::uint32_t got = 0;
  dos::Error e = dos_.read(f.host, buffer.data(), count, got);
  if (!dos::Ok(e)) return static_cast<std::uint16_t>(e);
  memory_.writeBlock(address, buffer.data(), got);
  done = static_cast<std::uint16_t>(got);
  return 0;
}

std::uint16_t DosKernel::writeFile(OpenFile& f, std::uint32_t address, std::uint16_t count,
                                   std::uint16_t& done) {
  done = 0;
  if ((f.access & kAccessMask) == 0) return doserr::kAccessDenied;
  switch (f.device) {
    case Device::kCon:
      for (std::uint16_t i = 0; i < count; ++i) echo(memory_.read8(address + i));
      done = count;
      return 0;
    case Device::kNul:
    case Device::kPrn:
    case Device::kAux:
      done = count;  // swallowed: the PC has no printer or serial line
      return 0;
    case Device::kNone:
      break;
  }
  f.written = true;
  // Writing nothing sets the file's end at the file pointer.
  if (count == 0) return static_cast<std::uint16_t>(dos_.truncateHere(f.host));
  std::vector<std::uint8_t> buffer(count);
  memory_.readBlock(address, buffer.data(), count);
  std::uint32_t put = 0;
  dos::Error e = dos_.write(f.host, buffer.data(), count, put);
  if (!dos::Ok(e)) return static_cast<std::uint16_t>(e);
  done = static_cast<std::uint16_t>(put);
  return 0;
}

bool DosKernel::fileCall(Registers& r) {
  std::uint16_t code = 0;
  switch (r.ah()) {
    case 0x3C:  // create or truncate
    case 0x5B:  // create new
    {
      std::uint16_t handle = 0;
      std::string name;
      code = pathAt(r.ds, r.dx, name);
      if (code == 0) code = createFile(name, r.cl(), r.ah() == 0x5B, handle);
      if (code == 0) r.ax = handle;
      break;
    }
    case 0x3D: {  // open
      std::uint16_t handle = 0;
      std::string name;
      code = pathAt(r.ds, r.dx, name);
      if (code == 0) code = openFile(name, r.al(), handle);
      if (code == 0) r.ax = handle;
      break;
    }
    case 0x3E:  // close
      if (file(r.bx) == nullptr) {
        code = doserr::kInvalidHandle;
      } else {
        closeHandle(r.bx);
      }
      break;
    case 0x3F:    // read
    case 0x40: {  // write
      OpenFile* f = file(r.bx);
      if (f == nullptr) {
        code = doserr::kInvalidHandle;
        break;
      }
      // Console input and output answer Ctrl+C before anything moves.
      if (f->device == Device::kCon && !f->raw && breakSeen()) return true;
      std::uint16_t done = 0;
      std::uint32_t address = Memory::linear(r.ds, r.dx);
      code =
          r.ah() == 0x3F ? readFile(*f, address, r.cx, done) : writeFile(*f, address, r.cx, done);
      if (code == 0) r.ax = done;
      break;
    }
    case 0x41: {  // erase
      std::string name;
      code = pathAt(r.ds, r.dx, name);
      if (code != 0) break;
      // A device or a directory is no file to erase: not found, as DOS
      // searches only files here.
      std::uint8_t attributes = 0;
      bool directory = dos::Ok(dos_.getAttributes(name, attributes)) &&
                       (attributes & dos::attr::kDirectory) != 0;
      code = deviceOf(name) != Device::kNone || directory
                 ? doserr::kFileNotFound
                 : static_cast<std::uint16_t>(dos_.erase(name));
      break;
    }
    case 0x42: {  // seek
      OpenFile* f = file(r.bx);
      if (f == nullptr) {
        code = doserr::kInvalidHandle;
      } else if (r.al() > 2) {
        code = doserr::kInvalidFunction;
      } else if (f->device != Device::kNone) {
        r.ax = r.dx = 0;  // a device has no position
      } else {
        auto offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
        std::uint32_t at = 0;
        code = static_cast<std::uint16_t>(
            dos_.seek(f->host, offset, static_cast<dos::SeekFrom>(r.al()), at));
        if (code == 0) {
          r.ax = static_cast<std::uint16_t>(at & 0xFFFF);
          r.dx = static_cast<std::uint16_t>(at >> 16);
        }
      }
      break;
    }
    case 0x44:
      code = ioctl(r);
      break;
    case 0x45:    // duplicate
    case 0x46: {  // force duplicate: CX becomes BX
      int index = fileIndex(r.bx);
      if (index < 0) {
        code = doserr::kInvalidHandle;
        break;
      }
      std::uint32_t jft = jftAddress(process_.psp);
      std::uint16_t target = 0;
      if (r.ah() == 0x46) {
        if (r.cx >= jftSize(process_.psp)) {
          code = doserr::kInvalidHandle;
          break;
        }
        target = r.cx;
        if (target == r.bx) break;
        closeHandle(target);
      } else {
        std::uint16_t size = jftSize(process_.psp);
        while (target < size && memory_.read8(jft + target) != kNoFile) ++target;
        if (target == size) {
          code = doserr::kTooManyOpenFiles;
          break;
        }
        r.ax = target;
      }
      ++files_[static_cast<std::size_t>(index)].references;
      memory_.write8(jft + target, static_cast<std::uint8_t>(index));
      break;
    }
    case 0x57: {  // date and time of an open file
      OpenFile* f = file(r.bx);
      if (f == nullptr) {
        code = doserr::kInvalidHandle;
      } else if (r.al() > 1) {
        code = doserr::kInvalidFunction;
      } else if (f->device != Device::kNone) {
        // A device has no date of its own: it shows today's.
        LocalTime now = dos_.now();
        if (r.al() == 0) {
          r.cx =
              static_cast<std::uint16_t>((now.hour << 11) | (now.minute << 5) | (now.second / 2));
          r.dx = static_cast<std::uint16_t>(((now.year - 1980) << 9) | (now.month << 5) | now.day);
        }
      } else if (r.al() == 0) {
        std::uint16_t date = 0, time = 0;
        code = static_cast<std::uint16_t>(dos_.fileTime(f->host, date, time));
        if (code == 0) {
          r.cx = time;
          r.dx = date;
        }
      } else {
        code = static_cast<std::uint16_t>(dos_.setFileTime(f->host, r.dx, r.cx));
      }
      break;
    }
    case 0x5A: {  // a new file with a unique name in the directory DS:DX names
      std::string directory;
      code = pathAt(r.ds, r.dx, directory);
      if (code != 0) break;
      if (!directory.empty() && directory.back() != '\\' && directory.back() != ':') {
        directory += '\\';
      }
      LocalTime now = dos_.now();
      unsigned seed = static_cast<unsigned>(now.hour * 360000 + now.minute * 6000 +
                                            now.second * 100 + now.hundredths);
      code = doserr::kFileExists;
      for (int attempt = 0; attempt < 64 && code == doserr::kFileExists; ++attempt) {
        char name[9];
        std::snprintf(name, sizeof name, "%08X",
                      (seed + static_cast<unsigned>(attempt)) * 2654435761u);
        std::uint16_t handle = 0;
        code = createFile(directory + name, r.cl(), true, handle);
        if (code == 0) {
          writeName(r.ds, r.dx, directory + name, 128);
          r.ax = handle;
        }
      }
      break;
    }
    case 0x67:  // handle count: the table in the PSP holds 20
      if (r.bx > jftSize(process_.psp))
        code = static_cast<std::uint16_t>(dos::Error::kNotEnoughMemory);
      break;
    case 0x68:    // commit
    case 0x6A: {  // commit, as DOS 4 named it
      OpenFile* f = file(r.bx);
      if (f == nullptr) {
        code = doserr::kInvalidHandle;
      } else if (f->device == Device::kNone) {
        code = static_cast<std::uint16_t>(dos_.flush(f->host));
      }
      break;
    }
    case 0x6C: {  // extended open or create
      if (r.al() != 0) {
        code = doserr::kInvalidFunction;
        break;
      }
      std::string name;
      code = pathAt(r.ds, r.si, name);
      if (code != 0) break;
      std::uint8_t ifExists = r.dl() & 0x0F, ifMissing = r.dl() >> 4;
      if (ifExists > 2 || ifMissing > 1) {
        code = doserr::kInvalidFunction;
        break;
      }
      std::uint8_t attributes = 0;
      bool exists =
          deviceOf(name) != Device::kNone || dos::Ok(dos_.getAttributes(name, attributes));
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
        code = exists ? doserr::kFileExists : doserr::kFileNotFound;
      }
      if (code == 0 && action != 1 && (r.bl() & kAccessMask) > 2) {
        closeHandle(handle);
        code = doserr::kInvalidAccess;
      }
      if (code == 0) {
        // The open mode asked for (no-inherit included) holds for a created file too.
        files_[static_cast<std::size_t>(fileIndex(handle))].access = r.bl();
        r.ax = handle;
        r.cx = action;
      }
      break;
    }
    default:
      return false;
  }
  return conclude(r, code);
}

std::uint16_t DosKernel::ioctl(Registers& r) {
  switch (r.al()) {
    case 0x00:  // device information
    case 0x01:  // set device information
    case 0x06:  // input status
    case 0x07:  // output status
    case 0x0A:  // handle is remote
    {
      OpenFile* f = file(r.bx);
      if (f == nullptr) return doserr::kInvalidHandle;
      std::uint16_t info = deviceInfo(*f);
      if (r.al() == 0x00) {
        r.dx = info;
        r.ax = info;
      } else if (r.al() == 0x01) {
        if (f->device == Device::kNone || r.dh() != 0) return doserr::kInvalidFunction;
        f->raw = (r.dl() & 0x20) != 0;
      } else if (r.al() == 0x06) {
        bool ready = true;
        if (f->device == Device::kCon) {
          ready = pendingScan_ != 0 || !conInput_.empty() || console_.keyReady();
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
      return 0;
    }
    case 0x08:    // removable media
    case 0x09: {  // drive is remote
      std::uint8_t drive =
          r.bl() == 0 ? dos_.currentDrive() : static_cast<std::uint8_t>(r.bl() - 1);
      if (!dos_.driveValid(drive)) return doserr::kInvalidDrive;
      if (r.al() == 0x08) {
        r.ax = 1;  // fixed: every drive is a host directory
      } else {
        r.dx = 0;  // local
      }
      return 0;
    }
    default:
      return doserr::kInvalidFunction;
  }
}

}  // namespace dospc
