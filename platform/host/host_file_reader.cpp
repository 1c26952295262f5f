#include "platform/host/host_file_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/private_temp_file.hpp"

extern char** environ;

namespace {

class RegularFileReader : public ByteSource {
 public:
  RegularFileReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~RegularFileReader() override { ::close(fd_); }
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  Status readAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& count) override {
    for (;;) {
      ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error_ = std::strerror(errno);
        return Status::kError;
      }
      if (n == 0) return Status::kEnd;
      count = static_cast<std::size_t>(n);
      return Status::kData;
    }
  }
  std::uint64_t knownSize() const override { return size_; }
  std::string error() const override { return error_; }

 private:
  int fd_;
  std::uint64_t size_;
  std::string error_;
};

// A pipe read as it arrives, never blocking: what came is appended to an
// unnamed file and served from there.
class StreamReader : public ByteSource {
 public:
  StreamReader(int fd, int spool) : fd_(fd), spool_(spool) {}
  ~StreamReader() override {
    ::close(fd_);
    ::close(spool_);
  }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  Status readAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& count) override {
    while (offset >= spooled_) {
      if (failed_) return Status::kError;
      if (ended_) return Status::kEnd;
      if (!ready(0)) return Status::kWait;
      if (!takeInput()) return failed_ ? Status::kError : ended_ ? Status::kEnd : Status::kWait;
    }
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, spooled_ - offset));
    for (;;) {
      ssize_t n = ::pread(spool_, buffer, wanted, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(n < 0 ? std::strerror(errno) : "the copy of the input is short");
      count = static_cast<std::size_t>(n);
      return Status::kData;
    }
  }
  void waitForData(int timeoutMs) override {
    if (!ended_ && !failed_) ready(timeoutMs);
  }
  std::string error() const override { return error_; }

 private:
  // The input has bytes or its end to read. A FIFO whose writer has not come
  // yet reports neither, so its reader waits instead of seeing an end.
  bool ready(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    int n = ::poll(&p, 1, timeoutMs);
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }

  // One read of what is there, appended to the copy.
  bool takeInput() {
    char chunk[1 << 16];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return false;
      return fail(std::strerror(errno)) == Status::kData;
    }
    if (n == 0) {
      ended_ = true;
      return false;
    }
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(n)) {
      ssize_t w = ::pwrite(spool_, chunk + done, static_cast<std::size_t>(n) - done,
                           static_cast<off_t>(spooled_ + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        return fail(std::string("cannot keep the input: ") + std::strerror(errno)) == Status::kData;
      done += static_cast<std::size_t>(w);
    }
    spooled_ += done;
    return true;
  }

  Status fail(std::string why) {
    failed_ = true;
    error_ = std::move(why);
    return Status::kError;
  }

  int fd_;
  int spool_;
  std::uint64_t spooled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::string error_;
};

// A file without a name in the temporary directory: nothing is left behind
// however the viewer ends.
int OpenSpool(const std::vector<std::string>& environment) {
  std::string directory = dos::TemporaryDirectory(environment);
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = directory + "/zavivozXXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

std::unique_ptr<ByteSource> OpenHostFileReader(const std::string& path,
                                               const std::vector<std::string>& environment,
                                               std::string& error) {
  bool standardInput = path == "-";
  struct stat st {};
  if ((standardInput ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st)) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory";
    return nullptr;
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    error = standardInput && ::isatty(STDIN_FILENO) ? "is a terminal, not a text"
                                                    : "is a device, not a file";
    return nullptr;
  }
  // Standard input is taken over as a descriptor of the reader's own. Without
  // O_NONBLOCK, opening a FIFO would wait for its writer.
  int fd = standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                         : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (S_ISREG(st.st_mode)) {
    return std::make_unique<RegularFileReader>(fd, static_cast<std::uint64_t>(st.st_size));
  }
  int spool = OpenSpool(environment);
  if (spool < 0) {
    error = std::string("no room for a copy of the input: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<StreamReader>(fd, spool);
}

bool StandardInputIsTerminal() {
  return ::isatty(STDIN_FILENO) == 1;
}

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}
