// DOS programs run in the DOS emulator: its configuration is written to a
// private temporary file that mounts the DOS view's drives, sets the current
// drive and directories, runs the program with its tail and ends the emulator;
// the emulator then runs as any other child.
#include "platform/dos/dos_emulator.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/dos/dos.hpp"
#include "platform/dos/dos_host.hpp"
#include "platform/host/private_temp_file.hpp"

namespace dos {

namespace {

std::string Extension(const std::string& hostFile) {
  std::size_t slash = hostFile.rfind('/');
  std::string base = slash == std::string::npos ? hostFile : hostFile.substr(slash + 1);
  std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? std::string() : host::UpperAscii(base.substr(dot));
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A tail reaches a DOS program up to its carriage return; in the emulator's
// start-up batch a "%" would name a batch parameter, so it is doubled.
std::string BatchTail(std::string_view tail) {
  std::string out;
  for (char c : tail) {
    if (c == '\r' || c == '\n' || c == '\0') break;
    out += c;
    if (c == '%') out += '%';
  }
  if (!out.empty() && out[0] != ' ' && out[0] != '\t' && out[0] != '/') out.insert(0, " ");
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
      "# A DOS program started from the menu shell; removed after its run.\n"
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
               host::EqualNoCase(
                   std::string_view(startUp.program).substr(startUp.program.size() - 4), ".BAT");
  text += (batch ? "call " : "") + startUp.program + BatchTail(startUp.tail) + "\n";
  text += "exit\n";
  return text;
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
      std::string candidate = host::Join(directory, name);
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::string UsualUserConfiguration(const std::string& home) {
  if (home.empty() || home[0] != '/') return {};
  std::string directory = host::Join(home, ".dosbox");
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
  std::string path = host::Join(directory, newest);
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

bool HasDisplay(const std::vector<std::string>& environment) {
  return !EnvValue(environment, "DISPLAY").empty() ||
         !EnvValue(environment, "WAYLAND_DISPLAY").empty() ||
         !EnvValue(environment, "SDL_VIDEODRIVER").empty();
}

}  // namespace emulator

std::string Dos::takeRunProblem() {
  std::string problem = std::move(runProblem_);
  runProblem_.clear();
  return problem;
}

bool Dos::dosProgramOfLine(std::string_view line, std::string& hostFile, std::string& tail) const {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return false;
  std::string_view word;
  std::size_t rest;
  if (line[at] == '"') {
    std::size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos) return false;
    word = line.substr(at + 1, close - at - 1);
    rest = close + 1;
  } else {
    rest = line.find_first_of(" \t/<>|", at);
    if (rest == std::string_view::npos) rest = line.size();
    word = line.substr(at, rest - at);
  }
  if (word.empty()) return false;
  bool hasPath = word.find_first_of(":\\") != std::string_view::npos;
  std::string ext = Extension(std::string(word));
  bool hasProgramExtension = ext == ".EXE" || ext == ".COM" || ext == ".BAT";
  if (!hasPath && !hasProgramExtension) return false;

  // Where DOS looks: the name as given, then, for a bare name, along PATH;
  // a name without an extension is tried as .COM, .EXE and .BAT.
  std::vector<std::string> places = host::ProgramSearchPlaces(*this, word);
  std::vector<std::string> names;
  for (const std::string& place : places) {
    if (hasProgramExtension) {
      names.push_back(place);
    } else {
      for (const char* e : {".COM", ".EXE", ".BAT"}) names.push_back(place + e);
    }
  }
  for (const std::string& name : names) {
    std::optional<std::string> file = hostPath(name);
    struct stat st {};
    if (!file || ::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!IsDosProgramFile(*file)) return false;  // a host program: the host shell's
    hostFile = *file;
    tail = std::string(line.substr(rest));
    return true;
  }
  return false;
}

ExecResult Dos::runDosProgram(const std::string& hostFile, std::string_view tail) {
  const std::string& name = emulator.program;
  if (name.empty()) {
    runProblem_ = "DOS programs are off: ZELM_DOS_EMULATOR is empty";
    return {Error::kFileNotFound, 0};
  }
  std::optional<std::string> binary =
      emulator::FindProgram(name, emulator::EnvValue(hostEnvironment_, "PATH"));
  if (!binary) {
    runProblem_ = name == "dosbox" ? "DOS program needs dosbox: apt install dosbox"
                                   : "DOS program needs " + name + ": not found";
    return {Error::kFileNotFound, 0};
  }
  if (!emulator::HasDisplay(hostEnvironment_)) {
    runProblem_ = "no display for the DOS emulator: set SDL_VIDEODRIVER=caca";
    return {Error::kFileNotFound, 0};
  }

  emulator::StartUp startUp;
  for (const auto& [letter, directory] : drives_) startUp.drives[letter] = directory;
  for (const auto& [letter, directory] : currentDirs_) startUp.directories[letter] = directory;
  startUp.currentDrive = currentDrive_;
  startUp.program = dosPath(hostFile);
  startUp.tail = std::string(tail);
  if (startUp.program.empty()) return {Error::kFileNotFound, 0};
  std::string text = emulator::ConfigurationText(startUp);

  // Owner-only, and gone after the run or when a signal ends the shell.
  std::string temporary = TemporaryDirectory(hostEnvironment_);
  PrivateTempFile configFile(temporary, "zelm-dos-");
  bool written = !configFile.path().empty() && configFile.writeAndClose(text);
  if (!written) {
    runProblem_ = "no room for the DOS emulator's settings in " + temporary;
    return {Error::kWriteFault, 0};
  }

  std::vector<std::string> argv{*binary};
  std::string userConfig =
      emulator.configSet
          ? emulator.config
          : emulator::UsualUserConfiguration(emulator::EnvValue(hostEnvironment_, "HOME"));
  if (!userConfig.empty()) argv.insert(argv.end(), {"-conf", userConfig});
  argv.insert(argv.end(), {"-conf", configFile.path()});
  ExecResult ran = runHostProgram(argv, childDirectory());
  if (!Ok(ran.error)) {
    runProblem_ = "DOS program needs " + name + ": it cannot be started";
  } else if (ran.exitStatus != 0) {
    runProblem_ = "the DOS emulator failed: " + name + " ended with status " +
                  std::to_string(ran.exitStatus);
    ran.error = Error::kBadFormat;
  }
  return ran;
}

}  // namespace dos
