// zavivoz: the shell's help viewer. Without an argument it shows the shell's
// help, or the text on standard input when that is not the terminal; with a
// file name, that file ("-" is standard input).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    "usage: zavivoz [-N] [FILE | -]\n"
    "Shows the help of zelm, or a text file, in a scrolling window; - or a pipe\n"
    "is standard input. -N numbers the lines. Keys: arrows, PgUp, PgDn, Home,\n"
    "End, Space, b, d, u, g, G; / and ? find a text, n and N find it again;\n"
    "h shows every key; q leaves. With standard output not a terminal, the\n"
    "text is copied there.\n";

// The text as it is, to an output that is not a terminal (a pipe, a file),
// as cat would copy it. False when the output fails.
bool CopyOut(ByteSource& source) {
  std::vector<char> buffer(1 << 16);
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t count = 0;
    ByteSource::Status s = source.readAt(offset, buffer.data(), buffer.size(), count);
    if (s == ByteSource::Status::kWait) {
      source.waitForData(1000);
      continue;
    }
    if (s == ByteSource::Status::kEnd) return std::fflush(stdout) == 0;
    if (s == ByteSource::Status::kError) {
      std::fprintf(stderr, "zavivoz: %s\n", source.error().c_str());
      return false;
    }
    if (std::fwrite(buffer.data(), 1, count, stdout) != count) return false;
    offset += count;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool lineNumbers = false;
  std::string name;
  bool named = false, optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!optionsEnd && (arg == "-h" || arg == "--help" || arg == "/?")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!optionsEnd && arg == "--version") {
      std::fputs("zavivoz (ZELMMENU) " ZELM_VERSION "\n", stdout);
      return 0;
    }
    if (!optionsEnd && (arg == "-N" || arg == "--LINE-NUMBERS")) {
      lineNumbers = true;
    } else if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "zavivoz: there is no %s option\n", argv[i]);
      std::fputs(kUsage, stderr);
      return 2;
    } else if (named) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      name = argv[i];
      named = true;
    }
  }
  std::vector<std::string> env = HostEnvironment();
  std::string error;
  std::string header = " ZELMMENU Help ";
  MemoryByteSource help(ShellHelpText());
  std::unique_ptr<ByteSource> file;
  // Built piece by piece: GCC 12 misreads assignments of literals to strings
  // here in optimised builds.
  if (!named && !StandardInputIsTerminal()) name.push_back('-');
  if (!name.empty()) {
    file = OpenHostFileReader(name, env, error);
    if (!file) {
      std::fprintf(stderr, "zavivoz: %s: %s\n", name == "-" ? "standard input" : name.c_str(),
                   error.c_str());
      return 2;
    }
    // man names the page it sends, with a backslash before each character
    // that less's prompts would take as their own.
    std::string page;
    for (const char* p = std::getenv("MAN_PN"); p != nullptr && *p != 0; ++p) {
      if (*p == '\\' && p[1] != 0) ++p;
      page += *p;
    }
    header.assign(1, ' ');
    header += name != "-" ? name : !page.empty() ? page : std::string("Standard input");
    header += ' ';
  }
  ByteSource& text = file ? *file : help;
  if (!isatty(STDOUT_FILENO)) return CopyOut(text) ? 0 : 1;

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
    ViewerOptions options;
    options.lineNumbers = lineNumbers;
    options.stopAsJob = [] { cleanup::StopAsJob(); };
    ViewText(crt, header, " ZAVIVOZ  Help Viewer ", text,
             mono ? MonochromeViewerColours() : ViewerColours{}, options);
    console->flush();
  }
  console.reset();
  return 0;
}
