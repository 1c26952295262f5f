// The pieces of a DOS program's run in the DOS emulator: which host files are
// DOS programs, the emulator's configuration text and command, and the short
// names by which DOSBox reaches long host names.
#include "platform/exec/dos_emulator.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/dos/dos_rules.hpp"
#include "platform/exec/exec_internal.hpp"
#include "platform/host/private_temp_file.hpp"

namespace dos {

using exec_internal::Extension;
using exec_internal::Join;

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// In the emulator's start-up batch a "%" would name a batch parameter, so it
// is doubled.
std::string BatchTail(std::string_view tail) {
  std::string out;
  for (char c : emulator::CommandTail(tail)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

bool IsDosProgramFile(const std::string& hostFile) {
  std::string ext = Extension(hostFile);
  if (ext != ".EXE" && ext != ".COM" && ext != ".BAT") return false;
  char head[4] = {};
  ssize_t got = 0;
  int fd = ::open(hostFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  do {
    got = ::read(fd, head, sizeof head);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got < 0) return false;
  std::string_view start(head, static_cast<std::size_t>(got));
  if (start.substr(0, 2) == "MZ" || start.substr(0, 2) == "ZM") return true;
  if (ext == ".EXE") return false;
  return start.substr(0, 4) !=
             "\x7f"
             "ELF" &&
         start.substr(0, 2) != "#!";
}

namespace emulator {

std::string ConfigurationText(const StartUp& startUp) {
  std::string text =
      "# A DOS program started from the menu shell.\n"
      "[autoexec]\n"
      "@echo off\n";
  for (const auto& [letter, directory] : startUp.drives) {
    // Z: is the emulator's own drive, and a quote cannot stand in a mount.
    if (letter == 'Z' || directory.find('"') != std::string::npos) continue;
    // A drive that the user's own configuration mounted gives way.
    text += std::string("mount -u ") + letter + " >nul\n";
    text += std::string("mount ") + letter + " \"" + directory + "\" >nul\n";
  }
  for (const auto& [letter, directory] : startUp.directories) {
    if (letter == startUp.currentDrive || !startUp.drives.count(letter)) continue;
    if (directory.empty() || directory == "\\") continue;
    text += std::string(1, letter) + ":\ncd " + directory + "\n";
  }
  text += std::string(1, startUp.currentDrive) + ":\n";
  auto current = startUp.directories.find(startUp.currentDrive);
  text += "cd " +
          (current == startUp.directories.end() || current->second.empty() ? std::string("\\")
                                                                           : current->second) +
          "\n";
  bool batch = startUp.program.size() >= 4 &&
               EqualNoCaseAscii(
                   std::string_view(startUp.program).substr(startUp.program.size() - 4), ".BAT");
  if (!batch && startUp.loaderDrive != 0) {
    std::string drive(1, startUp.loaderDrive);
    text += "imgmount " + drive + " " + startUp.loaderImage + " -t iso >nul\n";
    text += drive + ":\\TAILLOAD.COM " + drive + ":\\RUN.DAT\n";
  } else {
    text += (batch ? "call " : "") + startUp.program + BatchTail(startUp.tail) + "\n";
  }
  text += "exit\n";
  return text;
}

std::string CommandTail(std::string_view tail) {
  std::size_t end = tail.find_first_of(std::string_view("\r\n\0", 3));
  if (end != std::string_view::npos) tail = tail.substr(0, end);
  std::string out;
  if (!tail.empty() && tail[0] != ' ' && tail[0] != '\t' && tail[0] != '/') out += ' ';
  out += tail;
  return out;
}

std::string TailLoaderData(std::string_view program, std::string_view tail) {
  std::string bytes(program);
  bytes += '\0';
  std::string text = CommandTail(tail).substr(0, 126);
  bytes += static_cast<char>(text.size());
  bytes += text;
  bytes += '\r';
  return bytes;
}

char LoaderDrive(const std::map<char, std::string>& drives) {
  for (char letter = 'Y'; letter >= 'D'; --letter) {
    if (drives.find(letter) == drives.end()) return letter;
  }
  return 0;
}

namespace {

bool NeedsDosboxAlias(std::string_view name) {
  std::size_t dot = name.rfind('.');
  std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::size_t extension = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
  return base.empty() || base.size() > 8 || extension > 3 ||
         name.find(' ') != std::string_view::npos;
}

// The letters an alias starts with: the name without blanks and leading
// dots, up to its first remaining dot, in upper case.
std::string AliasStem(std::string_view name) {
  std::string letters;
  std::size_t at = name.find_first_not_of('.');
  for (; at != std::string_view::npos && at < name.size() && name[at] != '.'; ++at) {
    if (name[at] != ' ') letters += name[at];
  }
  return UpperAscii(letters);
}

std::string AliasExtension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == name.find_first_not_of('.') - 1) return {};
  return UpperAscii(std::string(name.substr(dot + 1, 3)));
}

// The alias DOSBox gives `name` in `directory`: the n-th name in listing
// order that needs one and starts with the same letters.
std::string DosboxAlias(const std::string& directory, const std::string& name) {
  std::string stem = AliasStem(name);
  int number = 0;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      std::string_view other(entry->d_name);
      if (other == "." || other == ".." || !NeedsDosboxAlias(other)) continue;
      if (AliasStem(other).substr(0, 6) == stem.substr(0, 6)) ++number;
      if (other == name) break;
    }
    ::closedir(dir);
  }
  if (number == 0) number = 1;
  std::string suffix(1, '~');
  suffix += std::to_string(number);
  std::string alias = stem.substr(0, 8 - suffix.size());
  alias += suffix;
  std::string extension = AliasExtension(name);
  if (!extension.empty()) {
    alias += '.';
    alias += extension;
  }
  return alias;
}

}  // namespace

std::string DosboxDirectory(const std::string& hostRoot, std::string_view relative) {
  std::string dosDirectory;
  std::string hostDirectory = hostRoot;
  while (!relative.empty()) {
    std::size_t slash = relative.find('/');
    std::string name(relative.substr(0, slash));
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    if (name.empty()) continue;
    dosDirectory += '\\';
    dosDirectory += NeedsDosboxAlias(name) ? DosboxAlias(hostDirectory, name) : UpperAscii(name);
    hostDirectory = Join(hostDirectory, name);
  }
  return dosDirectory.empty() ? std::string(1, '\\') : dosDirectory;
}

std::optional<std::string> FindProgram(const std::string& name, const std::string& hostPath) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (name[0] == '/' && IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start <= hostPath.size()) {
    std::size_t end = hostPath.find(':', start);
    if (end == std::string::npos) end = hostPath.size();
    std::string directory = hostPath.substr(start, end - start);
    if (!directory.empty() && directory[0] == '/') {
      std::string candidate = Join(directory, name);
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::string UsualUserConfiguration(const std::string& home) {
  if (home.empty() || home[0] != '/') return {};
  std::string directory = Join(home, ".dosbox");
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return {};
  std::string newest;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 12 && name.compare(0, 7, "dosbox-") == 0 &&
        name.compare(name.size() - 5, 5, ".conf") == 0 && name > newest) {
      newest = name;
    }
  }
  ::closedir(dir);
  if (newest.empty()) return {};
  std::string path = Join(directory, newest);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

std::string EnvValue(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        std::string_view(entry).substr(0, name.size()) == name) {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

std::string EmulatorLogFile(const std::vector<std::string>& environment) {
  std::string base = EnvValue(environment, "XDG_STATE_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = EnvValue(environment, "HOME");
    if (home.empty() || home[0] != '/') return "/dev/null";
    base = home + "/.local/state";
  }
  std::string directory = base + "/zelmmenu";
  for (std::size_t at = 1; at <= directory.size(); ++at) {
    if (at < directory.size() && directory[at] != '/') continue;
    ::mkdir(directory.substr(0, at).c_str(), 0700);  // an existing one is fine
  }
  std::string file = directory + "/dosbox.log";
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) {
    // Only the user's own regular file is written over.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return "/dev/null";
    return file;
  }
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "/dev/null";
  ::close(fd);
  return file;
}

std::vector<std::string> LoggedCommand(const std::vector<std::string>& argv,
                                       const std::string& logFile, bool drawsInTerminal) {
  // The file name and the command reach sh as arguments, never as its text.
  std::vector<std::string> logged{"/bin/sh", "-c",
                                  drawsInTerminal ? "log=$1; shift; exec \"$@\" 2>\"$log\""
                                                  : "log=$1; shift; exec \"$@\" >\"$log\" 2>&1",
                                  "zelm-dos-emulator", logFile};
  logged.insert(logged.end(), argv.begin(), argv.end());
  return logged;
}

bool HasDisplay(const std::vector<std::string>& environment) {
  return !EnvValue(environment, "DISPLAY").empty() ||
         !EnvValue(environment, "WAYLAND_DISPLAY").empty() ||
         !EnvValue(environment, "SDL_VIDEODRIVER").empty();
}

}  // namespace emulator

}  // namespace dos
