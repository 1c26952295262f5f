// Ends the CPU's time slices: a thread that, every period while a slice is
// running, asks the engine to stop, so that the BIOS can read the terminal
// and raise the timer interrupt between slices however long the program
// runs without calling a service.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace dospc {

class SliceTimer {
 public:
  SliceTimer(std::function<void()> stopSlice, std::uint64_t periodMicroseconds);
  ~SliceTimer();
  SliceTimer(const SliceTimer&) = delete;
  SliceTimer& operator=(const SliceTimer&) = delete;

  // A slice begins: the next period's end stops it.
  void arm();
  // The slice is over; true when this timer ended it.
  bool disarm();

 private:
  void loop();

  std::function<void()> stopSlice_;
  std::uint64_t period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  bool fired_ = false;
  bool quit_ = false;
  std::uint64_t slice_ = 0;
  std::thread thread_;
};

}  // namespace dospc
