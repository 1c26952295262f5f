// Turns the bytes that a terminal sends into BIOS keys and mouse reports.
// Nothing here blocks, allocates or throws: bytes that form no key are
// consumed and dropped, and every byte is consumed sooner or later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/keys.hpp"

enum class MouseAction : std::uint8_t { kPress, kRelease, kMove, kWheelUp, kWheelDown };

struct MouseEvent {
  MouseAction action = MouseAction::kMove;
  int button = 0;  // the driver's numbering: 0 left, 1 right, 2 middle; -1 all (release)
  int row = 1;     // 1-based terminal cell
  int col = 1;
  constexpr bool operator==(const MouseEvent&) const = default;
};

struct InputEvent {
  enum class Kind : std::uint8_t { kNone, kKey, kMouse };
  Kind kind = Kind::kNone;
  BiosKey key{};
  char32_t text = 0;  // a UTF-8 character typed: what it was
  MouseEvent mouse{};
};

enum class DecodeResult : std::uint8_t {
  kAccepted,  // an event; its bytes are consumed
  kRejected,  // bytes that form no key; consumed and dropped
  kNeedMore,  // the bytes held begin a longer sequence; nothing consumed
};

// The bytes read from the terminal and not yet decoded. A decoder reads ahead
// and then either commits what it read or puts bytes back.
class InputBuffer {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // Appends as many bytes as fit; returns how many were taken.
  std::size_t append(std::string_view bytes) noexcept;
  std::size_t size() const noexcept { return end_ - start_; }
  std::size_t space() const noexcept { return kCapacity - size(); }

  int get() noexcept;                        // the next unread byte, or -1 at the end
  void unget() noexcept;                     // puts the last byte read back
  void rewind() noexcept { pos_ = start_; }  // puts back all read since commit
  void commit() noexcept { start_ = pos_; }  // drops the bytes read
  std::size_t readCount() const noexcept { return pos_ - start_; }
  void clear() noexcept { start_ = pos_ = end_ = 0; }

 private:
  std::array<unsigned char, kCapacity> bytes_{};
  std::size_t start_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

class KeyDecoder {
 public:
  // Takes as many bytes as the buffer has room for; returns how many.
  std::size_t feed(std::string_view bytes) noexcept { return buffer_.append(bytes); }
  // Decodes the next event from the bytes held. With timedOut (no byte came
  // for the escape delay) an unfinished sequence is settled now: a lone ESC
  // is the Esc key, a cut-off sequence is dropped, so kNeedMore then means
  // that nothing is held.
  DecodeResult next(InputEvent& event, bool timedOut) noexcept;
  std::size_t pending() const noexcept { return buffer_.size(); }
  std::size_t space() const noexcept { return buffer_.space(); }
  void clear() noexcept { buffer_.clear(); }

 private:
  InputBuffer buffer_;
};
