#include "platform/host/host_streams.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {
// What a stream holds at most before it is sent.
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

bool HostStreams::read(std::uint8_t* data, std::uint32_t size, std::uint32_t& got) {
  got = 0;
  flush();  // a prompt written before the read is seen first
  if (size > 0 && peeked_ >= 0) {
    data[got++] = static_cast<std::uint8_t>(peeked_);
    peeked_ = -1;
  }
  // A DOS file gives all that is asked until its end, and a program takes
  // fewer bytes for the end: a pipe is read until the count is reached.
  while (got < size && !ended_) {
    ssize_t n = ::read(STDIN_FILENO, data + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      return got > 0;
    }
    if (n == 0) {
      ended_ = true;
      break;
    }
    got += static_cast<std::uint32_t>(n);
  }
  return true;
}

bool HostStreams::peek(std::uint8_t& byte) {
  if (peeked_ < 0) {
    std::uint8_t next = 0;
    std::uint32_t got = 0;
    if (!read(&next, 1, got) || got == 0) return false;
    peeked_ = next;
  }
  byte = static_cast<std::uint8_t>(peeked_);
  return true;
}

bool HostStreams::inputWaiting(int timeoutMs) {
  if (peeked_ >= 0 || ended_) return true;
  flush();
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
