#include "platform/host/private_temp_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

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

PrivateTempFile::PrivateTempFile(const std::string& directory, std::string_view prefix) {
  std::string name = directory;
  name += '/';
  name += prefix;
  name += "XXXXXX";
  cleanup::EndingSignalsHeld held;
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
  if (fd_ >= 0) {
    path_ = name;
    slot_ = cleanup::AddFile(path_);
  }
}

PrivateTempFile::~PrivateTempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  cleanup::RemoveFile(slot_);
}

bool PrivateTempFile::writeAndClose(std::string_view text) {
  if (fd_ < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed && done == text.size();
}

}  // namespace dos
