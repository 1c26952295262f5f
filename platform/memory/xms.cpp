/*
 * Serves blocks of host memory under 16-bit handles and copies between them and plain addresses.
 * The total in KB is fixed at construction; allocate and release keep usedKb equal to the sum of
 * the live blocks, and queryFree reports the difference. With a size of 0 no Impl exists and
 * requests fail. Otherwise each request asks the fault hook first, so a forced failure changes no
 * state.
 */
#include "platform/memory/xms.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/memory/driver_memory.hpp"

namespace {

constexpr std::size_t kMaxHandles = 32;

// Driver error codes (BL).
constexpr std::uint8_t kNotImplemented = 0x80;
constexpr std::uint8_t kAllAllocated = 0xA0;

}  // namespace

struct XmsDriver::Impl {
  struct Block {
    std::size_t kb = 0;
    DriverMemory memory;  // kb * 1024
  };

  std::size_t totalKb = 0;
  std::size_t usedKb = 0;
  std::map<std::uint16_t, Block> blocks;

  DriverMemory* block(std::uint16_t handle) {
    auto it = blocks.find(handle);
    return it == blocks.end() ? nullptr : &it->second.memory;
  }
};

XmsDriver::XmsDriver(std::size_t sizeKb) : impl_(nullptr) {
  if (sizeKb == 0) return;
  impl_ = new Impl;
  impl_->totalKb = sizeKb;
}

XmsDriver::~XmsDriver() {
  delete impl_;
}

bool XmsDriver::present() const {
  return impl_ != nullptr;
}

std::uint16_t XmsDriver::queryFree(std::uint8_t& error) {
  error = 0;
  if (impl_ == nullptr || (fault && !fault(0x08))) {
    error = kNotImplemented;
    return 0;
  }
  // Host memory does not fragment: the largest block is all that is free.
  std::size_t freeKb = impl_->totalKb - impl_->usedKb;
  // A full driver answers 0 together with an error code, while a larger amount than 16 bits can
  // hold is capped: 100000 KB free is reported as 65535.
  if (freeKb == 0) error = kAllAllocated;
  return static_cast<std::uint16_t>(freeKb > 0xFFFF ? 0xFFFF : freeKb);
}

bool XmsDriver::allocate(std::uint16_t kb, std::uint16_t& handle) {
  if (impl_ == nullptr || (fault && !fault(0x09))) return false;
  if (kb > impl_->totalKb - impl_->usedKb) return false;
  if (impl_->blocks.size() >= kMaxHandles) return false;
  // Takes the lowest unused handle, starting at 1 because move reads 0 as conventional memory.
  // With 1, 2 and 4 in use the next one is 3.
  std::uint16_t candidate = 1;
  while (impl_->blocks.count(candidate) != 0) ++candidate;
  Impl::Block block;
  block.kb = kb;
  // Reserving comes before the map and usedKb are touched, so a failure here leaves the accounting
  // as it was.
  if (!block.memory.reserve(std::size_t{kb} * 1024)) return false;
  impl_->blocks.emplace(candidate, std::move(block));
  impl_->usedKb += kb;
  handle = candidate;
  return true;
}

bool XmsDriver::release(std::uint16_t handle) {
  if (impl_ == nullptr || (fault && !fault(0x0A))) return false;
  auto it = impl_->blocks.find(handle);
  if (it == impl_->blocks.end()) return false;
  impl_->usedKb -= it->second.kb;
  impl_->blocks.erase(it);
  return true;
}

bool XmsDriver::move(const XmsMove& m) {
  if (impl_ == nullptr || (fault && !fault(0x0B))) return false;
  if (m.length % 2 != 0) return false;  // the driver moves whole words only
  if (m.sourceHandle == 0 && m.destHandle == 0) {
    std::memmove(reinterpret_cast<void*>(m.destOffset),
                 reinterpret_cast<const void*>(m.sourceOffset), m.length);
    return true;
  }
  if (m.sourceHandle == 0) {
    DriverMemory* to = impl_->block(m.destHandle);
    return to != nullptr &&
           to->write(m.destOffset, reinterpret_cast<const void*>(m.sourceOffset), m.length);
  }
  DriverMemory* from = impl_->block(m.sourceHandle);
  if (from == nullptr) return false;
  if (m.destHandle == 0) {
    return from->read(m.sourceOffset, reinterpret_cast<void*>(m.destOffset), m.length);
  }
  // Block to block, through a bounce buffer. Moving forward through the
  // buffer is only wrong for an overlapping move upward within one block.
  DriverMemory* to = impl_->block(m.destHandle);
  if (to == nullptr) return false;
  // With source offset 0 and length 200, a destination of 100 in the same block is refused and 200
  // is accepted. The test ignores the buffer size, so even a short overlapping move is refused.
  if (from == to && m.destOffset > m.sourceOffset && m.destOffset < m.sourceOffset + m.length) {
    return false;  // overlap the driver does not support
  }
  // A length of 150000 goes in chunks of 65536, 65536 and 18928 bytes. When a later chunk fails,
  // the earlier ones stay written.
  std::vector<std::uint8_t> buffer(std::min<std::uint32_t>(m.length, 65536));
  for (std::uint32_t done = 0; done < m.length;) {
    std::uint32_t count = std::min<std::uint32_t>(m.length - done, 65536);
    if (!from->read(m.sourceOffset + done, buffer.data(), count) ||
        !to->write(m.destOffset + done, buffer.data(), count)) {
      return false;
    }
    done += count;
  }
  return true;
}
