#include "platform/host/host_streams.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// What an output stream holds at most before it is sent, and what is read
// from the input at once.
constexpr std::size_t kHeldBytes = 4096;
}  // namespace

bool IsTerminal(int fd) {
  return ::isatty(fd) == 1;
}

HostStreams::HostStreams() {
  for (int fd = 0; fd < 3; ++fd) redirected_[fd] = !IsTerminal(fd);
}

HostStreams::~HostStreams() {
  flush();
}

bool HostStreams::fill() {
  flush();  // a prompt written before the read is seen first
  held_[kInput].resize(kHeldBytes);
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, held_[kInput].data(), held_[kInput].size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    held_[kInput].resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    inputAt_ = 0;
    if (n == 0) ended_ = true;
    return n >= 0;
  }
}

bool HostStreams::read(std::uint8_t* data, std::uint32_t size, std::uint32_t& got) {
  got = 0;
  // A DOS file gives all that is asked until its end, and a program takes
  // fewer bytes for the end: a pipe is read until the count is reached.
  while (got < size) {
    if (inputAt_ >= held_[kInput].size()) {
      if (ended_) break;
      if (!fill()) return got > 0;
      continue;
    }
    std::size_t part = std::min<std::size_t>(size - got, held_[kInput].size() - inputAt_);
    std::memcpy(data + got, held_[kInput].data() + inputAt_, part);
    inputAt_ += part;
    got += static_cast<std::uint32_t>(part);
  }
  return true;
}

bool HostStreams::peek(std::uint8_t& byte) {
  while (inputAt_ >= held_[kInput].size()) {
    if (ended_ || !fill()) return false;
  }
  byte = static_cast<std::uint8_t>(held_[kInput][inputAt_]);
  return true;
}

bool HostStreams::inputWaiting(int timeoutMs) {
  if (inputAt_ < held_[kInput].size() || ended_) return true;
  if (timeoutMs != 0) flush();  // a prompt is out before the wait
  pollfd p{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;  // input, its end, or an error that the read then meets
  }
}

std::uint32_t HostStreams::write(Stream stream, const std::uint8_t* data, std::uint32_t size) {
  if (stream == kInput || failed_[stream]) return 0;
  // Both may go to one file (2>&1): each keeps its place among the other's.
  if (stream != lastWritten_) send(lastWritten_);
  lastWritten_ = stream;
  held_[stream].append(reinterpret_cast<const char*>(data), size);
  if (held_[stream].size() >= kHeldBytes) send(stream);
  return size;
}

void HostStreams::flush() {
  send(kOutput);
  send(kError);
}

bool HostStreams::send(Stream stream) {
  std::string& held = held_[stream];
  std::size_t done = 0;
  while (done < held.size()) {
    ssize_t n = ::write(stream, held.data() + done, held.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{stream, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      // A full disk or a device gone: later writes take nothing, as DOS
      // reports a full disk.
      failed_[stream] = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  held.clear();
  return !failed_[stream];
}
