// Any DOS paths, one a line, through the path translation: the host path of a
// name, of a program, the full DOS form and changing directory. Whatever the
// names, dots, separators or bytes, a host path stays inside the root of the
// drive that the name is on, ".." never climbs above a drive root, the full
// form is a clean "X:\NAME\NAME", the current directory stays a directory of
// its drive, in the shell's view of names and in DOS programs' short one, and
// an existing name's DOS form leads back to it.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Three drives over sibling directories, with a few names to find in any case,
// and a file beside the drives that no path may reach.
class Drives {
 public:
  Drives() {
    base_ = testsupport::MakeTempDirectory("zelmpath-");
    Check(!base_.empty());
    roots_ = {{'C', base_ + "/c"}, {'D', base_ + "/d"}, {'E', base_ + "/e"}};
    // Names beyond 8.3 and names without a code-page-437 form (Иван, €uro)
    // are reached through their aliases.
    for (const char* dir :
         {"c/DOS", "d/MENUS/GAMES", "d/Mixed Case/deeper", "d/x.y", "e/A/B/C",
          "d/\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD/menus", "e/\xE2\x82\xACuro", "e/LongName.Text"}) {
      std::filesystem::create_directories(base_ + "/" + dir);
    }
    for (const char* file : {"c/DOS/EDIT.COM", "d/MENUS/GAMES.ZLM", "d/MENUS/GAMES/vi",
                             "e/A/B/notes.txt", "outside.txt"}) {
      std::ofstream(base_ + "/" + file) << "x";
    }
    ::chmod((base_ + "/d/MENUS/GAMES/vi").c_str(), 0755);
  }
  ~Drives() {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  const std::map<char, std::string>& roots() const { return roots_; }
  std::unique_ptr<dos::Dos> fresh() const {
    return std::make_unique<dos::Dos>(roots_, base_ + "/d/ZELM", base_ + "/d/MENUS",
                                      std::vector<std::string>{"PATH=/bin"});
  }

 private:
  std::string base_;
  std::map<char, std::string> roots_;
};

const Drives& TheDrives() {
  static Drives drives;
  return drives;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The drive a DOS name is on.
char DriveOf(const dos::Dos& d, std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) return Upper(path[0]);
  return static_cast<char>('A' + d.currentDrive());
}

// The host path as the host's calls see it (up to a NUL) lies in the root:
// the root itself or below it, with no "." or ".." and no empty name.
void CheckInside(const std::string& hostPath, const std::string& root) {
  std::string seen(hostPath.c_str());
  Check(seen.compare(0, root.size(), root) == 0);
  if (seen.size() == root.size()) return;
  Check(seen[root.size()] == '/');
  std::string_view rest = std::string_view(seen).substr(root.size() + 1);
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    Check(!name.empty() && name != "." && name != "..");
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
}

// "X:\" or "X:\NAME\...": no empty, "." or ".." names, no NUL.
void CheckFullForm(const std::string& full) {
  Check(full.size() >= 3 && IsLetter(full[0]) && full[1] == ':' && full[2] == '\\');
  Check(full.find('\0') == std::string::npos && full.find('/') == std::string::npos);
  if (full.size() == 3) return;
  std::string_view rest = std::string_view(full).substr(3);
  while (true) {
    std::size_t slash = rest.find('\\');
    std::string_view name = rest.substr(0, slash);
    Check(!name.empty() && name != "." && name != "..");
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
}

void CheckCurrent(const dos::Dos& d, const Drives& drives) {
  for (const auto& [letter, root] : drives.roots()) {
    std::optional<std::string> current =
        d.currentDirectory(static_cast<std::uint8_t>(letter - 'A'));
    Check(current.has_value());
    CheckFullForm(*current);
    std::optional<std::string> host = d.hostPath(*current);
    Check(host.has_value());
    CheckInside(*host, root);
    struct stat st {};
    Check(::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Drives& drives = TheDrives();
  std::unique_ptr<dos::Dos> d = drives.fresh();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    std::uint8_t op = static_cast<std::uint8_t>(line[0]) % 5;
    std::string_view path = line.substr(1);
    char drive = DriveOf(*d, path);
    auto root = drives.roots().find(drive);
    switch (op) {
      case 0:
      case 1: {
        std::optional<std::string> host = op == 0 ? d->hostPath(path) : d->hostProgramPath(path);
        if (root == drives.roots().end()) {
          Check(!host.has_value());
        } else if (host) {
          CheckInside(*host, root->second);
          // An existing file or directory has a DOS form that leads back to it.
          struct stat st {};
          if (op == 0 && host->find('\0') == std::string::npos &&
              ::lstat(host->c_str(), &st) == 0) {
            std::string seen = d->dosPath(*host);
            Check(!seen.empty() && d->hostPath(seen) == *host);
          }
        }
        break;
      }
      case 2: {
        // No full form only for a name DOS refuses: empty, or a colon past the drive.
        std::string_view name = path.substr(0, path.find('\0'));
        std::size_t colon = name.find(':', IsLetter(name.empty() ? ' ' : name[0]) ? 2 : 0);
        bool refused = name.empty() || colon != std::string_view::npos;
        std::string full = d->fullPath(path);
        if (refused) {
          Check(full.empty());
        } else {
          CheckFullForm(full);
        }
        break;
      }
      case 3: {
        std::string before = d->currentDirectory();
        dos::Error e = d->changeDirectory(path);
        if (!dos::Ok(e)) Check(d->currentDirectory() == before);
        if (root == drives.roots().end()) Check(!dos::Ok(e));
        break;
      }
      case 4:
        // The view DOS programs get, or the shell's again.
        d->setShortNames(!d->shortNames());
        break;
    }
    CheckCurrent(*d, drives);
  }
  return 0;
}
