// The clock of the CPU's time slices: a thread that ticks every period while
// the CPU runs, so that the BIOS reads the terminal and raises the timer
// interrupt however long a program runs without calling a service.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace dospc {

class SliceTimer {
 public:
  // tick runs on the timer's thread: it only notes that a slice is over.
  SliceTimer(std::function<void()> tick, std::uint64_t periodMicroseconds);
  ~SliceTimer();
  SliceTimer(const SliceTimer&) = delete;
  SliceTimer& operator=(const SliceTimer&) = delete;

  void arm();     // the CPU runs: tick every period
  void disarm();  // it has stopped

 private:
  void loop();

  std::function<void()> tick_;
  std::uint64_t period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace dospc
