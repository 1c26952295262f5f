#include "platform/dos/file_commit.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace dos {

Error CommitByDuplicate(Handle handle) {
  // The duplicate is not inherited either, should a child start meanwhile.
  int copy = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Error::kInvalidHandle;
  close(copy);
  return Error::kOk;
}

}  // namespace dos
