// An expanded memory manager in host memory: a 64 KB page frame of four
// 16 KB physical pages, logical pages allocated per handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class EmsManager {
 public:
  explicit EmsManager(std::size_t sizeKb);  // 0: no manager present
  ~EmsManager();
  EmsManager(const EmsManager&) = delete;
  EmsManager& operator=(const EmsManager&) = delete;

  bool present() const;
  // Each returns the manager's status (AH): 0 is success.
  std::uint8_t pageFrame(std::uint16_t& segment);                                            // 41h
  std::uint8_t allocate(std::uint16_t pages, std::uint16_t& handle);                         // 43h
  std::uint8_t mapPage(std::uint16_t handle, std::uint16_t logical, std::uint8_t physical);  // 44h
  std::uint8_t release(std::uint16_t handle);                                                // 45h
  std::uint8_t savePageMap(std::uint16_t handle);                                            // 47h
  std::uint8_t restorePageMap(std::uint16_t handle);                                         // 48h
  std::uint8_t* frame();  // the page frame's bytes, physical page 0 first

  // Tests: when set, called with the function number (0x41 ...); a non-zero
  // status makes that call fail with it.
  std::function<std::uint8_t(std::uint8_t)> fault;

 private:
  struct Impl;
  Impl* impl_;
};
