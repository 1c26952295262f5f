// zavivoz: the shell's help viewer. Without an argument it shows the shell's
// help; with a file name, that text file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "helpviewer/viewer.hpp"
#include "platform/host/cleanup.hpp"
#include "platform/machine.hpp"
#include "platform/terminal/terminal_console.hpp"

extern char** environ;

namespace {

constexpr char kUsage[] =
    "usage: zavivoz [FILE]\n"
    "Shows the help of zelm, or a text file, in a scrolling window.\n"
    "Keys: arrows, PgUp, PgDn, Home, End; / finds a text, F3 finds it again; Esc leaves.\n";

bool ReadWholeFile(const char* name, std::string& text, std::string& error) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  text = bytes.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0 ||
                   std::strcmp(argv[1], "/?") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string text(ShellHelpText());
  std::string header = " ZELMMENU Help ";
  if (argc == 2) {
    std::string error;
    if (!ReadWholeFile(argv[1], text, error)) {
      std::fprintf(stderr, "zavivoz: %s: %s\n", argv[1], error.c_str());
      return 2;
    }
    header = std::string(" ") + argv[1] + " ";
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "zavivoz: standard input and output must be a terminal\n");
    return 2;
  }

  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  MachineSettings settings;
  std::string error;
  if (!ReadMachineSettings(env, settings, error)) {
    std::fprintf(stderr, "zavivoz: %s\n", error.c_str());
    return 2;
  }
  TerminalCapabilities caps = ReadTerminalCapabilities();
  if (!CanDrawScreen(std::getenv("TERM"), caps)) {
    std::fprintf(stderr, "zavivoz: the terminal cannot address the cursor\n");
    return 2;
  }
  const char* noColor = std::getenv("NO_COLOR");
  int driver =
      AdapterDriverNumber(settings, noColor != nullptr && noColor[0] != '\0', caps.colours);
  bool mono = driver == 5 || driver == 7;

  cleanup::InstallSignalHandlers();
  std::unique_ptr<TerminalConsole> console = OpenTerminalConsole(mono, caps, error);
  if (!console) {
    std::fprintf(stderr, "zavivoz: %s\n", error.c_str());
    return 2;
  }
  {
    Crt crt(*console);
    std::vector<std::string> lines = TextLines(text);
    ViewText(crt, TextLines(header, 74).front(), " ZAVIVOZ  Help Viewer ", lines,
             mono ? MonochromeViewerColours() : ViewerColours{});
    console->flush();
  }
  console.reset();
  return 0;
}
