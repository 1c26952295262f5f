// Drives and directories (0Dh, 0Eh, 19h, 36h, 39h-3Bh, 47h), attributes (43h),
// rename (56h), true name (60h).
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

// Disk reset: every write has reached the host already.
void DosKernel::diskReset0D(Registers&) {}

// Select drive: AL is how many drive letters there are.
void DosKernel::selectDrive0E(Registers& r) {
  dos_.setCurrentDrive(r.dl());
  r.setAl(26);
}

void DosKernel::currentDrive19(Registers& r) {
  r.setAl(dos_.currentDrive());
}

// Free space; AX = FFFFh for a drive that is not there.
void DosKernel::freeSpace36(Registers& r) {
  std::uint8_t drive = r.dl() == 0 ? dos_.currentDrive() : static_cast<std::uint8_t>(r.dl() - 1);
  std::int64_t free = r.dl() > 26 ? -1 : dos_.freeSpace(drive);
  if (free < 0) {
    r.ax = 0xFFFF;
    return;
  }
  r.ax = kSectorsPerCluster;
  r.bx = static_cast<std::uint16_t>(std::min<std::int64_t>(free / kClusterBytes, 0xFFFF));
  r.cx = kBytesPerSector;
  r.dx = 0xFFFF;
}

void DosKernel::makeDirectory39(Registers& r) {
  std::string name;
  dos::Error code = pathAt(r.ds, r.dx, name);
  // A device's name is taken in every directory: no directory gets it.
  if (dos::Ok(code)) {
    code =
        dos::DeviceOf(name) != Device::kNone ? dos::Error::kAccessDenied : dos_.makeDirectory(name);
  }
  conclude(r, code);
}

void DosKernel::removeDirectory3A(Registers& r) {
  std::string name;
  dos::Error code = pathAt(r.ds, r.dx, name);
  if (dos::Ok(code)) code = dos_.removeDirectory(name);
  conclude(r, code);
}

void DosKernel::changeDirectory3B(Registers& r) {
  // DOS changes the directory of the drive named, never the current drive.
  std::string name;
  dos::Error code = pathAt(r.ds, r.dx, name);
  if (dos::Ok(code)) {
    std::uint8_t current = dos_.currentDrive();
    code = name.empty() ? dos::Error::kFileNotFound : dos_.changeDirectory(name);
    dos_.setCurrentDrive(current);
  }
  conclude(r, code);
}

// Attributes: AL 0 get, 1 set.
void DosKernel::attributes43(Registers& r) {
  std::string name;
  dos::Error code = pathAt(r.ds, r.dx, name);
  if (!dos::Ok(code)) {
  } else if (r.al() > 1) {
    code = dos::Error::kInvalidFunction;
  } else if (dos::DeviceOf(name) != Device::kNone) {
    // A device has no attributes to change.
    if (r.al() == 0)
      r.cx = 0;
    else
      code = dos::Error::kAccessDenied;
  } else if (r.al() == 0) {
    std::uint8_t attributes = 0;
    code = dos_.getAttributes(name, attributes);
    if (dos::Ok(code)) r.cx = attributes;
  } else {
    code = dos_.setAttributes(name, r.cl());
  }
  conclude(r, code);
}

// The current directory of drive DL (0 = current) into DS:SI.
void DosKernel::currentDirectory47(Registers& r) {
  std::uint8_t drive = r.dl() == 0 ? dos_.currentDrive() : static_cast<std::uint8_t>(r.dl() - 1);
  std::optional<std::string> dir = r.dl() > 26 ? std::nullopt : dos_.currentDirectory(drive);
  if (!dir) {
    fail(r, dos::Error::kInvalidDrive);
    return;
  }
  // Without the drive and the first backslash: "" for the root.
  writeName(r.ds, r.si, std::string_view(*dir).substr(3), 64);
  r.ax = 0x0100;
  succeed(r);
}

// Rename DS:DX to ES:DI.
void DosKernel::rename56(Registers& r) {
  std::string from, to;
  dos::Error code = pathAt(r.ds, r.dx, from);
  if (dos::Ok(code)) code = pathAt(r.es, r.di, to);
  if (!dos::Ok(code)) {
  } else if (dos::DeviceOf(from) != Device::kNone || dos::DeviceOf(to) != Device::kNone) {
    code = dos::Error::kAccessDenied;
  } else if (driveOf(from) != driveOf(to)) {
    code = dos::Error::kNotSameDevice;
  } else {
    code = dos_.rename(from, to);
  }
  conclude(r, code);
}

// The full name of DS:SI into ES:DI.
void DosKernel::trueName60(Registers& r) {
  std::string name;
  dos::Error code = pathAt(r.ds, r.si, name, true);
  std::string full = !dos::Ok(code) || name.empty() ? std::string() : dos_.fullPath(name);
  if (full.empty() || !dos_.driveValid(driveOf(full))) {
    fail(r, name.empty() && dos::Ok(code) ? dos::Error::kFileNotFound : dos::Error::kPathNotFound);
    return;
  }
  writeName(r.es, r.di, full, 128);
  succeed(r);
}

}  // namespace dospc
