// The host's temporary directory, and files without a name in it that the
// shell hands a child.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// TMPDIR of `environment` when it is an absolute path, otherwise /tmp.
std::string TemporaryDirectory(const std::vector<std::string>& environment);

// A file without a name, owner-only, in the host's temporary directory, for
// what the shell hands a child (the emulator's configuration and drive image,
// the note of a shell line's last directory). The child opens it as
// /dev/fd/N, its descriptor inherited: nothing is ever left in the directory,
// however the shell ends.
class UnnamedTempFile {
 public:
  explicit UnnamedTempFile(const std::vector<std::string>& environment);
  ~UnnamedTempFile();
  UnnamedTempFile(const UnnamedTempFile&) = delete;
  UnnamedTempFile& operator=(const UnnamedTempFile&) = delete;

  // -1 when the file could not be made; close-on-exec, as all of the
  // shell's descriptors.
  int fd() const { return fd_; }
  // The name by which a child that inherits the descriptor opens the file.
  std::string childPath() const;
  // Writes all of `bytes` at the end; false when that failed.
  bool write(std::string_view bytes);
  // All that the file holds, read from its start.
  std::string contents() const;

 private:
  int fd_ = -1;
};

}  // namespace dos
