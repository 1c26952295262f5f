#include "platform/host/private_temp_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/cleanup.hpp"

namespace dos {

std::string TemporaryDirectory(const std::vector<std::string>& environment) {
  constexpr std::string_view kName = "TMPDIR=";
  for (const std::string& entry : environment) {
    if (entry.compare(0, kName.size(), kName) == 0 && entry.size() > kName.size() &&
        entry[kName.size()] == '/') {
      return entry.substr(kName.size());
    }
  }
  return "/tmp";
}

UnnamedTempFile::UnnamedTempFile(const std::vector<std::string>& environment) {
  std::string directory = TemporaryDirectory(environment);
  fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  // A file system without unnamed files: a named one, gone before any
  // signal can end the shell between its making and its removal.
  std::string name = directory + "/zelm-XXXXXX";
  cleanup::EndingSignalsHeld held;
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (fd_ >= 0) ::unlink(name.c_str());
}

UnnamedTempFile::~UnnamedTempFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string UnnamedTempFile::childPath() const {
  return "/dev/fd/" + std::to_string(fd_);
}

bool UnnamedTempFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string UnnamedTempFile::contents() const {
  std::string text;
  if (fd_ < 0) return text;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::pread(fd_, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace dos
