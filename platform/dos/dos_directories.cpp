// Making and removing directories.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_internal.hpp"

namespace dos {

Error Dos::makeDirectory(std::string_view dosPath) {
  if (Error e = consult(FaultOp::kCreate); !Ok(e)) return e;
  std::string path;
  if (Error e = changePath(dosPath, false, path); !Ok(e)) return e;
  if (fullPath(dosPath).size() <= 3) return Error::kPathNotFound;
  // Owner-only, as every file the shell makes.
  if (::mkdir(path.c_str(), 0700) != 0) return internal::FromErrno(errno, Error::kAccessDenied);
  return Error::kOk;
}

Error Dos::removeDirectory(std::string_view dosPath) {
  if (Error e = consult(FaultOp::kErase); !Ok(e)) return e;
  std::string path;
  if (Error e = changePath(dosPath, false, path); !Ok(e)) return e;
  std::string full = fullPath(dosPath);
  if (full.size() <= 3) return Error::kPathNotFound;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Error::kPathNotFound;
  if (!S_ISDIR(st.st_mode)) return Error::kPathNotFound;
  for (const auto& [letter, dir] : currentDirs_) {
    if (internal::EqualNoCaseDos(full, std::string(1, letter) + ":" + dir)) {
      return Error::kCurrentDirectory;
    }
  }
  if (::rmdir(path.c_str()) != 0) return internal::FromErrno(errno, Error::kAccessDenied);
  return Error::kOk;
}

}  // namespace dos
