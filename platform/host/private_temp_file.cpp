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

namespace {

// The template mkstemp and mkdtemp fill in.
std::string TemplateIn(const std::string& directory, std::string_view prefix) {
  std::string name = directory;
  name += '/';
  name += prefix;
  name += "XXXXXX";
  return name;
}

// Writes all of `text` and closes `fd`; false when either failed.
bool WriteAllAndClose(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && done == text.size();
}

}  // namespace

PrivateTempFile::PrivateTempFile(const std::string& directory, std::string_view prefix) {
  std::string name = TemplateIn(directory, prefix);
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
  int fd = fd_;
  fd_ = -1;
  return WriteAllAndClose(fd, text);
}

PrivateTempDirectory::PrivateTempDirectory(const std::string& parent, std::string_view prefix) {
  std::string name = TemplateIn(parent, prefix);
  cleanup::EndingSignalsHeld held;
  if (::mkdtemp(name.data()) == nullptr) return;  // mode 0700
  path_ = name;
  slot_ = cleanup::AddFile(path_);
}

PrivateTempDirectory::~PrivateTempDirectory() {
  for (const auto& [file, slot] : files_) {
    ::unlink(file.c_str());
    cleanup::RemoveFile(slot);
  }
  if (path_.empty()) return;
  ::rmdir(path_.c_str());
  cleanup::RemoveFile(slot_);
}

bool PrivateTempDirectory::writeFile(std::string_view name, std::string_view bytes) {
  if (path_.empty()) return false;
  std::string file = path_ + "/" + std::string(name);
  int fd = -1;
  {
    cleanup::EndingSignalsHeld held;
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    files_.emplace_back(file, cleanup::AddFile(file));
  }
  return WriteAllAndClose(fd, bytes);
}

}  // namespace dos
