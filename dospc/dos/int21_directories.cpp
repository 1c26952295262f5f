// Drives and directories (0Eh, 19h, 36h, 39h-3Bh, 47h), attributes (43h),
// rename (56h).
#include <algorithm>

#include "dospc/dos/dos_kernel.hpp"

namespace dospc {

namespace {

// Free space shown as DOS 5 shows a large disk: 32 KB clusters of 64 sectors
// of 512 bytes, at most 65535 of them (about 2 GB).
constexpr std::uint16_t kBytesPerSector = 512;
constexpr std::uint16_t kSectorsPerCluster = 64;
constexpr std::int64_t kClusterBytes = kBytesPerSector * kSectorsPerCluster;

}  // namespace

bool DosKernel::directoryCall(Registers& r) {
  std::uint16_t code = 0;
  switch (r.ah()) {
    case 0x0E:  // select drive: AL is how many drive letters there are
      dos_.setCurrentDrive(r.dl());
      r.setAl(26);
      return true;
    case 0x0D:  // disk reset: every write has reached the host already
      return true;
    case 0x19:
      r.setAl(dos_.currentDrive());
      return true;
    case 0x36: {  // free space; AX = FFFFh for a drive that is not there
      std::uint8_t drive =
          r.dl() == 0 ? dos_.currentDrive() : static_cast<std::uint8_t>(r.dl() - 1);
      std::int64_t free = r.dl() > 26 ? -1 : dos_.freeSpace(drive);
      if (free < 0) {
        r.ax = 0xFFFF;
        return true;
      }
      r.ax = kSectorsPerCluster;
      r.bx = static_cast<std::uint16_t>(std::min<std::int64_t>(free / kClusterBytes, 0xFFFF));
      r.cx = kBytesPerSector;
      r.dx = 0xFFFF;
      return true;
    }
    case 0x39:
    case 0x3A: {
      std::string name;
      code = pathAt(r.ds, r.dx, name);
      if (code != 0) break;
      code = static_cast<std::uint16_t>(r.ah() == 0x39 ? dos_.makeDirectory(name)
                                                       : dos_.removeDirectory(name));
      break;
    }
    case 0x3B: {
      // DOS changes the directory of the drive named, never the current drive.
      std::string name;
      code = pathAt(r.ds, r.dx, name);
      if (code != 0) break;
      std::uint8_t current = dos_.currentDrive();
      code = name.empty() ? doserr::kFileNotFound
                          : static_cast<std::uint16_t>(dos_.changeDirectory(name));
      dos_.setCurrentDrive(current);
      break;
    }
    case 0x43: {  // attributes: AL 0 get, 1 set
      std::string name;
      code = pathAt(r.ds, r.dx, name);
      if (code != 0) {
      } else if (r.al() > 1) {
        code = doserr::kInvalidFunction;
      } else if (deviceOf(name) != Device::kNone) {
        // A device has no attributes to change.
        if (r.al() == 0)
          r.cx = 0;
        else
          code = doserr::kAccessDenied;
      } else if (r.al() == 0) {
        std::uint8_t attributes = 0;
        code = static_cast<std::uint16_t>(dos_.getAttributes(name, attributes));
        if (code == 0) r.cx = attributes;
      } else {
        code = static_cast<std::uint16_t>(dos_.setAttributes(name, r.cl()));
      }
      break;
    }
    case 0x47: {  // current directory of drive DL (0 = current) into DS:SI
      std::uint8_t drive =
          r.dl() == 0 ? dos_.currentDrive() : static_cast<std::uint8_t>(r.dl() - 1);
      std::optional<std::string> dir = r.dl() > 26 ? std::nullopt : dos_.currentDirectory(drive);
      if (!dir) {
        code = doserr::kInvalidDrive;
        break;
      }
      // Without the drive and the first backslash: "" for the root.
      writeName(r.ds, r.si, std::string_view(*dir).substr(3), 64);
      r.ax = 0x0100;
      break;
    }
    case 0x60: {  // the full name of DS:SI into ES:DI
      std::string name;
      code = pathAt(r.ds, r.si, name, true);
      std::string full = code != 0 || name.empty() ? std::string() : dos_.fullPath(name);
      if (full.empty() || !dos_.driveValid(driveOf(full))) {
        code = name.empty() && code == 0 ? doserr::kFileNotFound : doserr::kPathNotFound;
        break;
      }
      writeName(r.es, r.di, full, 128);
      break;
    }
    case 0x56: {  // rename DS:DX to ES:DI
      std::string from, to;
      code = pathAt(r.ds, r.dx, from);
      if (code == 0) code = pathAt(r.es, r.di, to);
      if (code != 0) {
      } else if (deviceOf(from) != Device::kNone || deviceOf(to) != Device::kNone) {
        code = doserr::kAccessDenied;
      } else if (driveOf(from) != driveOf(to)) {
        code = doserr::kNotSameDevice;
      } else {
        code = static_cast<std::uint16_t>(dos_.rename(from, to));
      }
      break;
    }
    default:
      return false;
  }
  return conclude(r, code);
}

}  // namespace dospc
