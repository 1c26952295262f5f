#include "platform/machine/menu_home.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/ascii.hpp"
#include "platform/dos/dos.hpp"

namespace fs = std::filesystem;

namespace {

std::string EnvValue(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

bool EndsWithNoCase(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() &&
         EqualNoCaseAscii(name.substr(name.size() - tail.size()), tail);
}

bool IsItemFile(const fs::directory_entry& entry, const MenuLayout& layout) {
  std::error_code error;
  return EndsWithNoCase(entry.path().filename().string(), layout.itemExtension) &&
         entry.is_regular_file(error);
}

// A menu kept beside the program: its configuration or any item file. A
// directory of such a name holds no menu.
bool HoldsMenu(const std::string& directory, const MenuLayout& layout) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    std::error_code typeError;
    bool config = EqualNoCaseAscii(entry.path().filename().string(), layout.configFile) &&
                  entry.is_regular_file(typeError);
    if (config || IsItemFile(entry, layout)) return true;
  }
  return false;
}

// The user's data directory by the XDG rules: $XDG_DATA_HOME when it is an
// absolute path, otherwise ~/.local/share.
std::string DataHome(const std::vector<std::string>& environment) {
  std::string xdg = EnvValue(environment, "XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = EnvValue(environment, "HOME");
  if (home.empty() || home[0] != '/') {
    const passwd* user = ::getpwuid(::getuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') return {};
    home = user->pw_dir;
  }
  return home + "/.local/share";
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the directory and its missing parents, private to the user as the
// XDG rules ask; false with errno set when one cannot be made.
bool MakeDirectories(const std::string& path) {
  std::size_t slash = 0;
  while ((slash = path.find('/', slash + 1)) != std::string::npos) {
    std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsDirectory(path) || (errno = ENOTDIR, false);
}

// Copies one example item; new files are the owner's only (items may hold
// passwords), and nothing that is there already is overwritten.
void CopyExample(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out >= 0) {
    char buffer[4096];
    ssize_t n;
    bool ok = true;
    while (ok && (n = ::read(in, buffer, sizeof buffer)) > 0) {
      ok = ::write(out, buffer, static_cast<std::size_t>(n)) == n;
    }
    if (::close(out) != 0 || !ok) ::unlink(to.c_str());
  }
  ::close(in);
}

// The example items installed with the program, where the layout says.
void CopyExamples(const std::string& programDirectory, const std::string& menuDirectory,
                  const MenuLayout& layout) {
  if (layout.examples.empty()) return;
  fs::path examples = fs::path(programDirectory) / layout.examples;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(examples, error)) {
    if (!IsItemFile(entry, layout)) continue;
    CopyExample(entry.path(), fs::path(menuDirectory) / entry.path().filename());
  }
}

}  // namespace

MenuHome ChooseMenuHome(const std::string& programFile, const MenuLayout& layout,
                        const std::vector<std::string>& environment) {
  MenuHome home;
  std::string programDirectory = fs::path(programFile).parent_path().string();
  if (programDirectory.empty()) programDirectory.push_back('/');
  home.directory = programDirectory;
  if (HoldsMenu(programDirectory, layout)) return home;
  std::string data = DataHome(environment);
  if (data.empty()) {
    home.warning = "no home directory to keep menus in; give /P= or set XDG_DATA_HOME";
    return home;
  }
  std::string menus = data + "/" + layout.dataDirectory;
  if (IsDirectory(menus)) {
    // Made by a start that found no examples (the program run from its build
    // tree) and never used since: nothing there to lose, so it gets them now.
    std::error_code error;
    if (fs::is_empty(menus, error) && !error) CopyExamples(programDirectory, menus, layout);
    home.directory = menus;
    return home;
  }
  if (!MakeDirectories(menus)) {
    home.warning = "cannot make the menu directory " + menus + ": " + std::strerror(errno) +
                   "; give /P= or set XDG_DATA_HOME";
    return home;
  }
  CopyExamples(programDirectory, menus, layout);
  home.directory = menus;
  return home;
}

void ShowProgramFiles(dos::Dos& dos, const MenuHome& home, const MenuLayout& layout,
                      const std::string& programFile) {
  std::string seen = dos.dosPath(home.directory);
  if (seen.empty()) return;
  if (seen.back() != '\\') seen += '\\';
  dos.showProgram(seen + layout.programName, programFile);
  std::string programDirectory = fs::path(programFile).parent_path().string();
  for (const MenuLayout::Sibling& sibling : layout.siblings) {
    dos.showProgram(seen + sibling.dosName, programDirectory + "/" + sibling.hostName);
  }
}
