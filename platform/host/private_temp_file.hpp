// A private file in the host's temporary directory, for what the shell hands
// a child (the emulator's configuration, the note of a shell line's last
// directory).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

// TMPDIR of `environment` when it is an absolute path, otherwise /tmp.
std::string TemporaryDirectory(const std::vector<std::string>& environment);

// An owner-only file, new, in `directory`, named `prefix` and six random
// characters. It is registered for removal on a signal that ends the shell
// with the ending signals held, so that no moment leaves it behind, and it
// goes when this object goes.
class PrivateTempFile {
 public:
  PrivateTempFile(const std::string& directory, std::string_view prefix);
  ~PrivateTempFile();
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;

  // Empty when the file could not be made.
  const std::string& path() const { return path_; }
  // Writes all of `text` and closes the file; false when that failed.
  bool writeAndClose(std::string_view text);

 private:
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;
};

// A private directory in the host's temporary directory for files a child is
// given together (the DOS emulator mounts one as a drive): owner-only, and it
// goes with its files after the run or when a signal ends the shell.
class PrivateTempDirectory {
 public:
  PrivateTempDirectory(const std::string& parent, std::string_view prefix);
  ~PrivateTempDirectory();
  PrivateTempDirectory(const PrivateTempDirectory&) = delete;
  PrivateTempDirectory& operator=(const PrivateTempDirectory&) = delete;

  // Empty when the directory could not be made.
  const std::string& path() const { return path_; }
  // Writes a new file of `bytes` under `name`; false when that failed.
  bool writeFile(std::string_view name, std::string_view bytes);

 private:
  std::string path_;
  int slot_ = -1;
  std::vector<std::pair<std::string, int>> files_;  // host path, cleanup slot
};

}  // namespace dos
