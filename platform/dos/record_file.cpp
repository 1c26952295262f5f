// Files of fixed-size records over the DOS file services.
#include "platform/dos/dos.hpp"

namespace dos {

// An earlier file is let go first; how its close went is no concern of the
// new one's.
Error RecordFile::openExisting(std::string_view path) {
  BestEffort(close());
  Error opened = dos_.open(path, OpenMode::kReadWrite, handle_);
  // A menu on a read-only medium is still read, so that its items run and its
  // configuration applies; every write to it fails as on a read-only file.
  if (opened == Error::kAccessDenied && dos_.onReadOnlyMedium(path)) {
    opened = dos_.open(path, OpenMode::kRead, handle_);
  }
  return opened;
}

Error RecordFile::openForReading(std::string_view path) {
  BestEffort(close());
  return dos_.open(path, OpenMode::kRead, handle_);
}

Error RecordFile::createNew(std::string_view path) {
  BestEffort(close());
  return dos_.create(path, 0, handle_);
}

Error RecordFile::records(std::uint32_t& count) {
  count = 0;
  if (handle_ < 0) return Error::kInvalidHandle;
  std::uint32_t size = 0;
  Error e = dos_.fileSize(handle_, size);
  if (!Ok(e)) return e;
  count = recordSize_ == 0 ? 0 : size / recordSize_;
  return Error::kOk;
}

Error RecordFile::read(std::uint32_t record, void* buffer) {
  if (handle_ < 0) return Error::kInvalidHandle;
  std::uint64_t offset = static_cast<std::uint64_t>(record) * recordSize_;
  if (offset > UINT32_MAX) return Error::kReadFault;
  Error e = dos_.seek(handle_, static_cast<std::uint32_t>(offset));
  if (!Ok(e)) return e;
  std::uint32_t done = 0;
  e = dos_.read(handle_, buffer, recordSize_, done);
  if (!Ok(e)) return e;
  return done == recordSize_ ? Error::kOk : Error::kReadFault;
}

Error RecordFile::write(std::uint32_t record, const void* buffer) {
  if (handle_ < 0) return Error::kInvalidHandle;
  std::uint64_t offset = static_cast<std::uint64_t>(record) * recordSize_;
  if (offset + recordSize_ > UINT32_MAX) return Error::kDiskFull;
  Error e = dos_.seek(handle_, static_cast<std::uint32_t>(offset));
  if (!Ok(e)) return e;
  std::uint32_t done = 0;
  e = dos_.write(handle_, buffer, recordSize_, done);
  if (!Ok(e)) return e;
  return done == recordSize_ ? Error::kOk : Error::kDiskFull;
}

Error RecordFile::flush() {
  if (handle_ < 0) return Error::kInvalidHandle;
  return dos_.flush(handle_);
}

Error RecordFile::close() {
  if (handle_ < 0) return Error::kOk;
  Handle handle = handle_;
  handle_ = -1;
  return dos_.close(handle);
}

}  // namespace dos
