// A console for tests: keys and mouse events are fed in, cells are read out
// and time moves only when the script says so.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console.hpp"

// Thrown when the shell asks for input that the script does not hold, so a
// test that forgot a key fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("scripted console: no more input") {}
};

class ScriptedConsole : public Console {
 public:
  ScriptedConsole();

  // --- Feeding --------------------------------------------------------------
  void pushKey(BiosKey key);
  void pushText(std::string_view text);  // each byte as its key
  // A character typed that code page 437 lacks: keys::kUnicode with its text.
  void pushUnicode(char32_t ch);
  void pushMouseMove(int row, int col);
  void pushMousePress(int button);  // 0 left, 1 right, 2 middle
  void pushMouseRelease(int button);
  void pushDelay(int ms);  // time that passes before the next event
  // Runs fn when the script reaches this point (for example to change files).
  void pushAction(std::function<void()> fn);
  bool exhausted() const { return events_.empty(); }
  void setMousePresent(bool present) { mouse_.present = present; }
  void setTime(const LocalTime& t) { time_ = t; }
  // The device's size for the text screen (80 x 25 unless set).
  void setDeviceSize(TextScreenSize size) { deviceSize_ = size; }

  // --- Reading back -----------------------------------------------------------
  std::string rowText(int row) const;  // CP437 bytes of the row's characters
  std::string text(int row, int col, int length) const;
  Cell cell(int row, int col) const { return video_.at(row, col); }
  // What the device shows: the video memory as the last flush left it.
  std::string shownRowText(int row) const;
  // A row of the text screen in UTF-8: each character once, with its marks.
  std::string textScreenRow(int row) const;
  int suspendCount() const { return suspends_; }
  int flushCount() const { return flushes_; }
  int bells() const { return bells_; }
  bool screenKeptAtEnd() const { return keptAtEnd_; }

  // --- Console ------------------------------------------------------------------
  void flush() override {
    ++flushes_;
    show();
  }
  bool keyWaiting() override;
  BiosKey readKey() override;
  bool waitEvent(int timeout_ms) override;
  std::uint64_t nowMs() override { return now_; }
  void delayMs(int ms) override {
    show();
    now_ += static_cast<std::uint64_t>(ms > 0 ? ms : 0);
  }
  LocalTime localTime() override { return time_; }
  void suspend() override { ++suspends_; }
  void resume() override {}
  void bell() override { ++bells_; }
  void keepScreenAtEnd() override { keptAtEnd_ = true; }
  TextScreenSize deviceSize() override { return deviceSize_; }

 private:
  struct Event;
  void applyNonKeys();
  // Waiting for input and pausing draw the screen, as on a terminal.
  void show() { shown_ = video_.cells; }
  std::deque<std::shared_ptr<Event>> events_;
  std::uint64_t now_ = 0;
  LocalTime time_{};
  int suspends_ = 0;
  int flushes_ = 0;
  int bells_ = 0;
  bool keptAtEnd_ = false;
  int idlePolls_ = 0;
  decltype(VideoMemory::cells) shown_{};
  TextScreenSize deviceSize_{};
};
