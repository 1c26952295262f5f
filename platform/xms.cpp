/*
 * Keeps extended memory blocks in host memory under numbered handles, within a fixed total size.
 * Allocation and release keep usedKb in step with the block table, free-space queries read that
 * count, and a move resolves both its ends through locate before it copies. A driver built with
 * size 0 has no Impl, and its memory calls then fail.
 */
#include "platform/xms.hpp"

#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr std::size_t kMaxHandles = 32;

// Driver error codes (BL).
constexpr std::uint8_t kNotImplemented = 0x80;
constexpr std::uint8_t kAllAllocated = 0xA0;

}  // namespace

struct XmsDriver::Impl {
  struct Block {
    std::size_t kb = 0;
    std::unique_ptr<std::uint8_t[]> bytes;  // kb * 1024, committed when written
  };

  std::size_t totalKb = 0;
  std::size_t usedKb = 0;
  std::map<std::uint16_t, Block> blocks;

  // The bytes of [offset, offset + length) of a block, or of conventional
  // memory for handle 0; nullptr when the range lies outside the block.
  std::uint8_t* locate(std::uint16_t handle, std::uintptr_t offset, std::uint32_t length) {
    if (handle == 0) return reinterpret_cast<std::uint8_t*>(offset);
    auto it = blocks.find(handle);
    if (it == blocks.end()) return nullptr;
    std::size_t size = it->second.kb * 1024;
    // Testing the offset first keeps size - offset from wrapping. In a 1 KB block, offset 1000
    // takes length 24 but not 26.
    if (offset > size || length > size - offset) return nullptr;
    return it->second.bytes.get() + offset;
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
  // When `fault` is set, it is asked with the call's function number, and false from it makes the
  // call fail.
  if (impl_ == nullptr || (fault && !fault(0x08))) {
    error = kNotImplemented;
    return 0;
  }
  // Host memory does not fragment: the largest block is all that is free.
  std::size_t freeKb = impl_->totalKb - impl_->usedKb;
  if (freeKb == 0) error = kAllAllocated;
  return static_cast<std::uint16_t>(freeKb > 0xFFFF ? 0xFFFF : freeKb);
}

bool XmsDriver::allocate(std::uint16_t kb, std::uint16_t& handle) {
  if (impl_ == nullptr || (fault && !fault(0x09))) return false;
  if (kb > impl_->totalKb - impl_->usedKb) return false;
  if (impl_->blocks.size() >= kMaxHandles) return false;
  // Takes the lowest unused number, so released handles come round again; 0 is left out because
  // locate reads it as conventional memory. The limit checked above ends the search at 32 at the
  // latest.
  std::uint16_t candidate = 1;
  while (impl_->blocks.count(candidate) != 0) ++candidate;
  Impl::Block block;
  block.kb = kb;
  block.bytes.reset(new std::uint8_t[std::size_t{kb} * 1024]);
  impl_->blocks.emplace(candidate, std::move(block));
  impl_->usedKb += kb;
  handle = candidate;
  return true;
}

bool XmsDriver::release(std::uint16_t handle) {
  if (impl_ == nullptr || (fault && !fault(0x0A))) return false;
  auto it = impl_->blocks.find(handle);
  if (it == impl_->blocks.end()) return false;
  // Must come before the erase, which destroys the block and its size.
  impl_->usedKb -= it->second.kb;
  impl_->blocks.erase(it);
  return true;
}

bool XmsDriver::move(const XmsMove& m) {
  if (impl_ == nullptr || (fault && !fault(0x0B))) return false;
  if (m.length % 2 != 0) return false;  // the driver moves whole words only
  std::uint8_t* from = impl_->locate(m.sourceHandle, m.sourceOffset, m.length);
  std::uint8_t* to = impl_->locate(m.destHandle, m.destOffset, m.length);
  if (from == nullptr || to == nullptr) return false;
  // Source and destination may overlap within one block, which memcpy does not allow.
  if (m.length != 0) std::memmove(to, from, m.length);
  return true;
}
