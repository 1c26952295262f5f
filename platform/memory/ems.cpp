#include "platform/memory/ems.hpp"

#include <array>
#include <map>
#include <optional>

#include "platform/host/host_memory.hpp"
#include "platform/memory/driver_memory.hpp"

namespace {

constexpr std::size_t kPageBytes = 16384;
constexpr std::uint8_t kPhysicalPages = 4;
constexpr std::size_t kFrameBytes = kPhysicalPages * kPageBytes;
constexpr std::uint16_t kFrameSegment = 0xE000;
constexpr std::size_t kMaxHandles = 255;

// Manager status codes (AH).
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kSoftwareFailure = 0x80;
constexpr std::uint8_t kInvalidHandle = 0x83;
constexpr std::uint8_t kNoMoreHandles = 0x85;
constexpr std::uint8_t kMoreThanTotal = 0x87;
constexpr std::uint8_t kMoreThanFree = 0x88;
constexpr std::uint8_t kZeroPages = 0x89;
constexpr std::uint8_t kLogicalOutOfRange = 0x8A;
constexpr std::uint8_t kPhysicalOutOfRange = 0x8B;
constexpr std::uint8_t kContextAlreadySaved = 0x8D;
constexpr std::uint8_t kNoSavedContext = 0x8E;

// Which logical page of which handle a physical page shows.
struct Mapping {
  std::uint16_t handle = 0;
  std::uint16_t logical = 0;
};
using PageMap = std::array<std::optional<Mapping>, kPhysicalPages>;

}  // namespace

// The frame is a 64 KB buffer of the shell's; the logical pages live in driver
// memory outside it. Mapping a page copies the page that leaves the physical
// page back to its owner and the one that enters it into the frame, so the
// frame behaves as a window onto the logical pages. A logical page is shown
// by one physical page at a time: mapping it into another one moves it. A
// physical page left empty gives its memory back to the host.
struct EmsManager::Impl {
  Impl() = default;
  ~Impl() {
    if (frame != nullptr) host_memory::UnmapPages(frame, kFrameBytes);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  struct Allocation {
    std::uint16_t pages = 0;
    DriverMemory memory;  // pages * 16 KB
  };

  std::uint16_t totalPages = 0;
  std::uint16_t freePages = 0;
  std::map<std::uint16_t, Allocation> handles;
  std::map<std::uint16_t, PageMap> savedMaps;
  PageMap mapped;
  std::uint8_t* frame = nullptr;  // made on first use

  // nullptr when the host cannot give the 64 KB.
  std::uint8_t* frameBytes() {
    if (frame == nullptr) {
      frame = static_cast<std::uint8_t*>(host_memory::MapPages(kFrameBytes));
    }
    return frame;
  }

  DriverMemory* owner(const Mapping& m) {
    auto it = handles.find(m.handle);
    if (it == handles.end() || m.logical >= it->second.pages) return nullptr;
    return &it->second.memory;
  }

  // Copies a physical page back into the logical page it shows and leaves it
  // empty.
  bool writeBack(std::uint8_t physical) {
    if (!mapped[physical]) return true;
    bool ok = true;
    if (DriverMemory* memory = owner(*mapped[physical])) {
      ok = memory->write(std::size_t{mapped[physical]->logical} * kPageBytes,
                         frame + physical * kPageBytes, kPageBytes);
    }
    mapped[physical].reset();
    return ok;
  }

  void discard(std::uint8_t physical) {
    host_memory::DiscardPages(frame + physical * kPageBytes, kPageBytes);
  }

  bool unmap(std::uint8_t physical) {
    if (!mapped[physical]) return true;
    bool ok = writeBack(physical);
    discard(physical);
    return ok;
  }

  bool map(std::uint8_t physical, const Mapping& m) {
    const std::optional<Mapping>& now = mapped[physical];
    if (now && now->handle == m.handle && now->logical == m.logical) return true;
    DriverMemory* memory = owner(m);
    if (memory == nullptr || frameBytes() == nullptr) return false;
    for (std::uint8_t other = 0; other < kPhysicalPages; ++other) {
      const std::optional<Mapping>& there = mapped[other];
      if (other != physical && there && there->handle == m.handle && there->logical == m.logical) {
        if (!unmap(other)) return false;
      }
    }
    if (!writeBack(physical)) return false;
    if (!memory->read(std::size_t{m.logical} * kPageBytes, frame + physical * kPageBytes,
                      kPageBytes)) {
      return false;
    }
    mapped[physical] = m;
    return true;
  }
};

EmsManager::EmsManager(std::size_t sizeKb) : impl_(nullptr) {
  if (sizeKb == 0) return;
  impl_ = new Impl;
  std::size_t pages = sizeKb * 1024 / kPageBytes;
  impl_->totalPages = static_cast<std::uint16_t>(pages > 0xFFFF ? 0xFFFF : pages);
  impl_->freePages = impl_->totalPages;
}

EmsManager::~EmsManager() {
  delete impl_;
}

bool EmsManager::present() const {
  return impl_ != nullptr;
}

std::uint8_t EmsManager::pageFrame(std::uint16_t& segment) {
  if (impl_ == nullptr) return kSoftwareFailure;
  if (fault)
    if (std::uint8_t status = fault(0x41)) return status;
  segment = kFrameSegment;
  return kOk;
}

std::uint8_t EmsManager::allocate(std::uint16_t pages, std::uint16_t& handle) {
  if (impl_ == nullptr) return kSoftwareFailure;
  if (fault)
    if (std::uint8_t status = fault(0x43)) return status;
  if (pages == 0) return kZeroPages;
  if (pages > impl_->totalPages) return kMoreThanTotal;
  if (pages > impl_->freePages) return kMoreThanFree;
  if (impl_->handles.size() >= kMaxHandles) return kNoMoreHandles;
  std::uint16_t candidate = 1;
  while (impl_->handles.count(candidate) != 0) ++candidate;
  Impl::Allocation allocation;
  allocation.pages = pages;
  if (!allocation.memory.reserve(std::size_t{pages} * kPageBytes)) return kSoftwareFailure;
  impl_->handles.emplace(candidate, std::move(allocation));
  impl_->freePages = static_cast<std::uint16_t>(impl_->freePages - pages);
  handle = candidate;
  return kOk;
}

std::uint8_t EmsManager::mapPage(std::uint16_t handle, std::uint16_t logical,
                                 std::uint8_t physical) {
  if (impl_ == nullptr) return kSoftwareFailure;
  if (fault)
    if (std::uint8_t status = fault(0x44)) return status;
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kInvalidHandle;
  if (physical >= kPhysicalPages) return kPhysicalOutOfRange;
  if (logical == 0xFFFF) {  // unmap
    return impl_->unmap(physical) ? kOk : kSoftwareFailure;
  }
  if (logical >= it->second.pages) return kLogicalOutOfRange;
  return impl_->map(physical, Mapping{handle, logical}) ? kOk : kSoftwareFailure;
}

std::uint8_t EmsManager::release(std::uint16_t handle) {
  if (impl_ == nullptr) return kSoftwareFailure;
  if (fault)
    if (std::uint8_t status = fault(0x45)) return status;
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kInvalidHandle;
  // Pages of the handle still in the frame simply stop being mapped.
  for (std::uint8_t physical = 0; physical < kPhysicalPages; ++physical) {
    std::optional<Mapping>& slot = impl_->mapped[physical];
    if (slot && slot->handle == handle) {
      slot.reset();
      impl_->discard(physical);
    }
  }
  impl_->freePages = static_cast<std::uint16_t>(impl_->freePages + it->second.pages);
  impl_->handles.erase(it);
  impl_->savedMaps.erase(handle);
  return kOk;
}

std::uint8_t EmsManager::savePageMap(std::uint16_t handle) {
  if (impl_ == nullptr) return kSoftwareFailure;
  if (fault)
    if (std::uint8_t status = fault(0x47)) return status;
  if (impl_->handles.count(handle) == 0) return kInvalidHandle;
  if (impl_->savedMaps.count(handle) != 0) return kContextAlreadySaved;
  impl_->savedMaps[handle] = impl_->mapped;
  return kOk;
}

std::uint8_t EmsManager::restorePageMap(std::uint16_t handle) {
  if (impl_ == nullptr) return kSoftwareFailure;
  if (fault)
    if (std::uint8_t status = fault(0x48)) return status;
  if (impl_->handles.count(handle) == 0) return kInvalidHandle;
  auto saved = impl_->savedMaps.find(handle);
  if (saved == impl_->savedMaps.end()) return kNoSavedContext;
  PageMap wanted = saved->second;
  impl_->savedMaps.erase(saved);
  bool ok = true;
  for (std::uint8_t physical = 0; physical < kPhysicalPages; ++physical) {
    ok =
        (wanted[physical] ? impl_->map(physical, *wanted[physical]) : impl_->unmap(physical)) && ok;
  }
  return ok ? kOk : kSoftwareFailure;
}

std::uint8_t* EmsManager::frame() {
  return impl_ == nullptr ? nullptr : impl_->frameBytes();
}
