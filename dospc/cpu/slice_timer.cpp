#include "dospc/cpu/slice_timer.hpp"

#include <chrono>
#include <utility>

namespace dospc {

SliceTimer::SliceTimer(std::function<void()> tick, std::uint64_t periodMicroseconds)
    : tick_(std::move(tick)), period_(periodMicroseconds) {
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
  }
  wake_.notify_all();
}

void SliceTimer::disarm() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
  }
  wake_.notify_all();
}

void SliceTimer::loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    // While the CPU is not running: no wake-ups.
    wake_.wait(lock, [this] { return quit_ || armed_; });
    if (quit_) break;
    bool over = wake_.wait_for(lock, std::chrono::microseconds(period_),
                               [this] { return quit_ || !armed_; });
    if (!over) tick_();
  }
}

}  // namespace dospc
