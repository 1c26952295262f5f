#include "dospc/slice_timer.hpp"

#include <chrono>
#include <utility>

namespace dospc {

SliceTimer::SliceTimer(std::function<void()> stopSlice, std::uint64_t periodMicroseconds)
    : stopSlice_(std::move(stopSlice)), period_(periodMicroseconds) {
  thread_ = std::thread([this] { loop(); });
}

SliceTimer::~SliceTimer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SliceTimer::arm() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
    fired_ = false;
    ++slice_;
  }
  wake_.notify_all();
}

bool SliceTimer::disarm() {
  std::lock_guard<std::mutex> lock(mutex_);
  armed_ = false;
  return fired_;
}

void SliceTimer::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    // Between slices (the run loop at work): no wake-ups.
    wake_.wait(lock, [this] { return quit_ || armed_; });
    if (quit_) break;
    std::uint64_t slice = slice_;
    bool over = wake_.wait_for(lock, std::chrono::microseconds(period_),
                               [this, slice] { return quit_ || !armed_ || slice_ != slice; });
    if (over) continue;
    fired_ = true;
    stopSlice_();
    // One stop per slice: the next one starts when the next slice is armed.
    wake_.wait(lock, [this, slice] { return quit_ || slice_ != slice; });
  }
}

}  // namespace dospc
