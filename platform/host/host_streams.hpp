// Standard input, output and error of the process as the PC's DOS streams:
// which of them are files or pipes, and their bytes read and written, both
// ways through a small buffer. What goes out is sent when the buffer is
// full, before more input is read, before the other stream is written, and
// at the end.
#pragma once

#include <string>

#include "platform/standard_streams.hpp"

class HostStreams : public StandardStreams {
 public:
  HostStreams();
  ~HostStreams() override;
  HostStreams(const HostStreams&) = delete;
  HostStreams& operator=(const HostStreams&) = delete;

  bool redirected(Stream stream) const override { return redirected_[stream]; }
  bool read(std::uint8_t* data, std::uint32_t size, std::uint32_t& got) override;
  bool peek(std::uint8_t& byte) override;
  bool inputWaiting(int timeoutMs) override;
  std::uint32_t write(Stream stream, const std::uint8_t* data, std::uint32_t size) override;
  void flush() override;

 private:
  bool send(Stream stream);
  // One read of the input into its buffer; false on a read error.
  bool fill();
  bool redirected_[3] = {};
  std::string held_[3];  // the input read ahead; the output not yet sent
  std::size_t inputAt_ = 0;
  bool failed_[3] = {};
  Stream lastWritten_ = kOutput;
  bool ended_ = false;
};

// True when the descriptor is a terminal.
bool IsTerminal(int fd);
