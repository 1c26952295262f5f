#include "platform/host/host_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

bool ResolveHostDirectory(const std::string& path, std::string& resolved) {
  char buffer[PATH_MAX];
  struct stat st {};
  if (path.empty() || path[0] != '/' || ::realpath(path.c_str(), buffer) == nullptr ||
      ::stat(buffer, &st) != 0 || !S_ISDIR(st.st_mode)) {
    return false;
  }
  resolved = buffer;
  return true;
}

bool IsReadableHostFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(path.c_str(), R_OK) == 0;
}
