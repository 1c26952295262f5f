// Fresh temporary directories for tests, fuzz targets and benchmarks, and the
// search path a test hands the shell: one of the test's own, so that no
// program installed on the machine (an installed shell, help viewer or
// emulator) is ever found. What a test runs it names by absolute path or puts
// in its own directory.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// A new empty directory "<prefix>XXXXXX" in `parent` (the system's temporary
// directory unless given); empty when none could be made.
inline std::string MakeTempDirectory(const std::string& prefix,
                                     const std::filesystem::path& parent = {}) {
  std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// A directory made once per test process that holds links to the ordinary
// host tools the tests' scripts use (ls, cat, rm, ...), each found in /bin or
// /usr/bin by absolute path, never along the PATH. It is removed when the
// process that made it ends.
inline const std::string& HostToolsDirectory() {
  struct Tools {
    std::string directory = MakeTempDirectory("zelm-tools-");
    pid_t maker = ::getpid();
    Tools() {
      for (const char* tool :
           {"sh",      "bash",  "basename", "cat",    "chmod",    "cmp",  "cp",     "date", "dd",
            "dirname", "echo",  "env",      "expr",   "false",    "find", "grep",   "head", "kill",
            "ln",      "ls",    "mkdir",    "mktemp", "mv",       "od",   "printf", "pwd",  "rm",
            "rmdir",   "sed",   "seq",      "sleep",  "sort",     "stat", "stty",   "tail", "tee",
            "test",    "touch", "tr",       "true",   "truncate", "tty",  "wc",     "xargs"}) {
        for (const char* place : {"/usr/bin/", "/bin/"}) {
          std::string file = std::string(place) + tool;
          if (::access(file.c_str(), X_OK) == 0) {
            std::error_code ec;
            std::filesystem::create_symlink(file, directory + "/" + tool, ec);
            break;
          }
        }
      }
    }
    ~Tools() {
      // Not in a forked child, whose parent still runs tests.
      std::error_code ec;
      if (::getpid() == maker && !directory.empty()) std::filesystem::remove_all(directory, ec);
    }
  };
  static const Tools tools;
  return tools.directory;
}

// The PATH entry a test hands the shell: its own, with only the ordinary host
// tools on it.
inline std::string OwnSearchPath() {
  return "PATH=" + HostToolsDirectory();
}

}  // namespace testsupport
