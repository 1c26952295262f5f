// An extended memory driver in host memory: blocks by handle and moves
// between them and conventional memory (handle 0, a host address).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The move structure: length, then source and destination handle and offset.
// With handle 0 the offset is an address in conventional memory.
struct XmsMove {
  std::uint32_t length = 0;
  std::uint16_t sourceHandle = 0;
  std::uintptr_t sourceOffset = 0;
  std::uint16_t destHandle = 0;
  std::uintptr_t destOffset = 0;
};

class XmsDriver {
 public:
  explicit XmsDriver(std::size_t sizeKb);  // 0: no driver
  ~XmsDriver();
  XmsDriver(const XmsDriver&) = delete;
  XmsDriver& operator=(const XmsDriver&) = delete;

  bool present() const;
  // 08h: largest free block in KB, 0 on failure with the error code.
  std::uint16_t queryFree(std::uint8_t& error);
  bool allocate(std::uint16_t kb, std::uint16_t& handle);  // 09h
  bool release(std::uint16_t handle);                      // 0Ah
  bool move(const XmsMove& move);                          // 0Bh

  // Tests: called with the function number; false makes that call fail.
  std::function<bool(std::uint8_t)> fault;

 private:
  struct Impl;
  Impl* impl_;
};
