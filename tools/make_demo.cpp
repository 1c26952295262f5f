// Writes one demo menu item into a directory: the item file that the shell's
// own maker would write for a program named without a directory, so that it
// is found in the home directory or along the PATH of the machine the item
// runs on: a host program as NAME.EXE (ls is LS.EXE with an empty path), a
// DOS program or batch file by its own extension (HELLOPC.COM, TOUR.BAT).
//
//   zelm_make_demo <directory> <title> <program name[.COM|.EXE|.BAT]> [parameters] [pause]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "items/item_files.hpp"
#include "platform/ascii.hpp"
#include "platform/machine/machine.hpp"
#include "platform/scripted_console.hpp"
#include "startup/shell.hpp"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "zelm_make_demo: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    return Fail("usage: zelm_make_demo <directory> <title> <program name> [parameters] [pause]");
  }
  std::error_code error;
  std::string directory = std::filesystem::absolute(argv[1], error).lexically_normal().string();
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  std::string title = UpperAscii(argv[2]);
  std::string name = UpperAscii(argv[3]);
  std::string parameters = argc > 4 ? argv[4] : "";
  std::string pause = argc > 5 ? UpperAscii(argv[5]) : "";

  // A machine without a screen: C: is the host root, the directory is current.
  ScriptedConsole console;
  MachineSettings settings;
  settings.heapKb = 64;
  settings.emsKb = 0;
  settings.xmsKb = 0;
  Machine machine(console, settings, dos::Dos(settings.drives, "", directory, {}), 0);
  Shell shell(machine);

  std::string extension = "EXE";  // a host program is found as NAME.EXE
  if (std::size_t dot = name.find('.'); dot != std::string::npos) {
    extension = name.substr(dot + 1);
    name.resize(dot);
    if (extension != "COM" && extension != "EXE" && extension != "BAT") {
      return Fail(name + "." + extension + " is no DOS program or batch file");
    }
  }
  if (name.empty() || name.find_first_of(".\\/:") != std::string::npos) {
    return Fail(name + " is no DOS program name without a directory");
  }
  if (name.size() > 8 || title.size() > 8 || parameters.size() > 40 || pause.size() > 1) {
    return Fail("a field is too long for a menu item: " + title);
  }
  if (machine.dos.currentDirectory() != machine.dos.dosPath(directory)) {
    return Fail(directory + " cannot be made current");
  }

  MenuItem& item = shell.CurrentItem;
  item = MenuItem{};
  item.Title.assign(title);
  item.ProgramName.assign(name);
  item.Extension.assign(extension);
  item.Parameters.assign(parameters);
  item.PauseOnReturn.assign(pause);
  if (WriteItemFile(shell) != ItemWriteResult::kWritten) {
    return Fail("cannot write " + ItemFileName(title) + " in " + directory);
  }
  return 0;
}
