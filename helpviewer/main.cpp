// zavivoz: the shell's help viewer. Without an argument it shows the shell's
// help, or the text on standard input when that is not the terminal; with a
// file name, that file ("-" is standard input).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "helpviewer/viewer.hpp"
#include "platform/host/cleanup.hpp"
#include "platform/host/host_file_reader.hpp"
#include "platform/machine/machine.hpp"
#include "platform/terminal/terminal_console.hpp"

#ifndef ZELM_VERSION
#define ZELM_VERSION "unknown"
#endif

namespace {

constexpr char kUsage[] =
    "usage: zavivoz [FILE | -]\n"
    "Shows the help of zelm, or a text file, in a scrolling window; - or a pipe\n"
    "is standard input. Keys: arrows, PgUp, PgDn, Home, End, Space, b, g, G;\n"
    "/ and ? find a text, n and N find it again; h shows every key; q leaves.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0 ||
                   std::strcmp(argv[1], "/?") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("zavivoz (ZELMMENU) " ZELM_VERSION "\n", stdout);
    return 0;
  }
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<std::string> env = HostEnvironment();
  std::string error;
  std::string header = " ZELMMENU Help ";
  MemoryByteSource help(ShellHelpText());
  std::unique_ptr<ByteSource> file;
  std::string name = argc == 2 ? argv[1] : StandardInputIsTerminal() ? "" : "-";
  if (!name.empty()) {
    file = OpenHostFileReader(name, env, error);
    if (!file) {
      std::fprintf(stderr, "zavivoz: %s: %s\n", name == "-" ? "standard input" : name.c_str(),
                   error.c_str());
      return 2;
    }
    header = name == "-" ? " Standard input " : " " + name + " ";
  }

  MachineSettings settings;
  if (!ReadMachineSettings(env, settings, error)) {
    std::fprintf(stderr, "zavivoz: %s\n", error.c_str());
    return 2;
  }
  TerminalCapabilities caps = ReadTerminalCapabilities();
  if (!CanDrawScreen(std::getenv("TERM"), caps)) {
    std::fprintf(stderr, "zavivoz: the terminal cannot address the cursor\n");
    return 2;
  }
  std::string unknown = UnknownTerminalWarning(std::getenv("TERM"), caps);
  if (!unknown.empty()) std::fprintf(stderr, "zavivoz: %s\n", unknown.c_str());
  const char* noColor = std::getenv("NO_COLOR");
  int driver =
      AdapterDriverNumber(settings, noColor != nullptr && noColor[0] != '\0', caps.colours);
  bool mono = driver == 5 || driver == 7;

  cleanup::InstallSignalHandlers();
  std::unique_ptr<TerminalConsole> console = OpenTerminalConsoleKeysFromTerminal(mono, caps, error);
  if (!console) {
    std::fprintf(stderr, "zavivoz: %s\n", error.c_str());
    return 2;
  }
  {
    Crt crt(*console);
    ViewText(crt, header, " ZAVIVOZ  Help Viewer ", file ? *file : help,
             mono ? MonochromeViewerColours() : ViewerColours{});
    console->flush();
  }
  console.reset();
  return 0;
}
