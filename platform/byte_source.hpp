// A text's bytes read by chunks at any offset, so that a viewer holds only
// what it shows: a host file, standard input, or a text in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class ByteSource {
 public:
  enum class Status {
    kData,   // `count` bytes (at least one) were copied
    kEnd,    // nothing at or after the offset, and nothing more will come
    kWait,   // nothing there yet: a pipe's writer has not sent it (see waitForData)
    kError,  // the input cannot be read any further (see error)
  };
  virtual ~ByteSource() = default;

  // Copies up to `size` bytes from `offset` into `buffer`. A source that is
  // read as it arrives serves offsets up to the end of what came so far.
  virtual Status readAt(std::uint64_t offset, char* buffer, std::size_t size,
                        std::size_t& count) = 0;
  // Waits up to `timeoutMs` for more input; at once for a source that has all.
  virtual void waitForData(int timeoutMs) { (void)timeoutMs; }
  // The whole size when it is known before reading (a file); 0 when not.
  virtual std::uint64_t knownSize() const { return 0; }
  // Why the last read failed.
  virtual std::string error() const { return {}; }
};

// A text that is in memory already (the shell's own help).
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view text) : text_(text) {}
  Status readAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& count) override {
    if (offset >= text_.size()) return Status::kEnd;
    count = std::min<std::size_t>(size, text_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, text_.data() + offset, count);
    return Status::kData;
  }
  std::uint64_t knownSize() const override { return text_.size(); }

 private:
  std::string_view text_;
};
