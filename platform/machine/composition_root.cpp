#include "platform/machine/composition_root.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/cleanup.hpp"
#include "platform/host/headless_console.hpp"
#include "platform/host/host_streams.hpp"
#include "platform/host/shell_watch.hpp"
#include "platform/machine/machine.hpp"
#include "platform/machine/menu_home.hpp"
#include "platform/terminal/terminal_console.hpp"

extern char** environ;

namespace {

std::vector<std::string> HostEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

std::string OwnProgramPath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<std::size_t>(n));
  return argv0 != nullptr ? argv0 : "zelm";
}

// A value from the environment fit to show on a terminal.
std::string Printable(const char* value) {
  std::string out = value != nullptr ? value : "";
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
  return out;
}

std::string WorkingDirectory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) != nullptr) return buf;
  return "/";
}

}  // namespace

int RunOnHost(int argc, char** argv, const HostProgram& program) {
  // Item and link files hold passwords in the clear, and so does the heap
  // while an item runs: no core file may keep a copy, and no other process
  // of the user's may read the shell's memory.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
  std::string information = program.informationText ? program.informationText(parameters) : "";
  if (!information.empty()) {
    std::fputs(information.c_str(), stdout);
    return 0;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "zelm: standard input and output must be a terminal\n");
    return 2;
  }
  std::vector<std::string> env = HostEnvironment();
  MachineSettings settings;
  std::string error;
  if (!ReadMachineSettings(env, settings, error)) {
    std::fprintf(stderr, "zelm: %s\n", error.c_str());
    return 2;
  }
  const char* noColor = std::getenv("NO_COLOR");
  bool noColour = noColor != nullptr && noColor[0] != '\0';
  TerminalCapabilities caps = ReadTerminalCapabilities();
  const char* term = std::getenv("TERM");
  if (!CanDrawScreen(term, caps)) {
    std::fprintf(stderr, "zelm: the terminal (TERM=%s) cannot address the cursor\n",
                 Printable(term).c_str());
    return 2;
  }
  std::string unknown = UnknownTerminalWarning(term, caps);
  if (!unknown.empty()) std::fprintf(stderr, "zelm: %s\n", unknown.c_str());
  int driver = AdapterDriverNumber(settings, noColour, caps.colours);
  bool mono = driver == 5 || driver == 7;

  std::string programFile = OwnProgramPath(argc > 0 ? argv[0] : nullptr);
  MenuHome home = ChooseMenuHome(programFile, program.menus, env);
  if (!home.warning.empty()) std::fprintf(stderr, "zelm: %s\n", home.warning.c_str());

  cleanup::InstallSignalHandlers();
  std::unique_ptr<TerminalConsole> console = OpenTerminalConsole(mono, caps, error);
  if (!console) {
    std::fprintf(stderr, "zelm: %s\n", error.c_str());
    return 2;
  }
  dos::Dos services(settings.drives, programFile, WorkingDirectory(), env);
  ShowProgramFiles(services, home, program.menus, programFile);
  int status = 0;
  {
    Machine machine(*console, settings, std::move(services), driver);
    if (!machine.heap.valid()) {
      console.reset();
      std::fprintf(stderr, "zelm: ZELM_HEAP_KB: the heap cannot be reserved\n");
      return 2;
    }
    // The shell reads its options as DOS text, paths as the DOS side sees them.
    std::vector<std::string> dosParameters;
    for (const std::string& parameter : parameters)
      dosParameters.push_back(machine.dos.dosArgument(parameter));
    status = program.run(machine, dosParameters);
    console->flush();
  }
  console.reset();
  cleanup::WriteEndNotes();
  return status;
}

int RunPcOnHost(const char* name, const std::function<int(PcHostSession&)>& program) {
  // First, so that the shell's id is not among the PC's host variables; a
  // SIGHUP before the handlers are in place ends a PC that has done nothing.
  job::EndWithTheShell();
  std::vector<std::string> env = HostEnvironment();
  MachineSettings settings;
  std::string error;
  if (!ReadMachineSettings(env, settings, error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 2;
  }
  cleanup::InstallSignalHandlers();
  dos::Dos services(settings.drives, OwnProgramPath(name), WorkingDirectory(), env);
  // DOS programs see names longer than 8.3 through their short aliases.
  services.setShortNames(true);
  HostStreams streams;
  TerminalCapabilities caps;
  bool warnOfTerminal = true;
  bool keepScreen = false;
  std::unique_ptr<TerminalConsole> terminal;
  std::unique_ptr<HeadlessConsole> headless;
  auto console = [&]() -> Console& {
    if (terminal) return *terminal;
    if (headless) return *headless;
    const char* noColor = std::getenv("NO_COLOR");
    bool noColour = noColor != nullptr && noColor[0] != '\0';
    caps = ReadTerminalCapabilities();
    int driver = AdapterDriverNumber(settings, noColour, caps.colours);
    terminal = PcTerminalConsole(driver == 5 || driver == 7, caps);
    if (terminal) {
      // What the program left stays on the terminal once it is given back.
      if (keepScreen) {
        terminal->keepScreenAtEnd();
      } else {
        terminal->keepTextAtEnd();
      }
      return *terminal;
    }
    headless = std::make_unique<HeadlessConsole>(streams);
    return *headless;
  };
  auto startScreen = [&](std::string& message) {
    if (!terminal) return true;  // no terminal: nothing to take
    const char* term = std::getenv("TERM");
    if (!CanDrawScreen(term, caps)) {
      message = "the terminal (TERM=" + Printable(term) + ") cannot address the cursor";
      return false;
    }
    std::string unknown = UnknownTerminalWarning(term, caps);
    if (!unknown.empty() && warnOfTerminal) {
      streams.flush();  // after what the program wrote to the same file
      std::fprintf(stderr, "%s: %s\n", name, unknown.c_str());
    }
    return terminal->start(message);
  };
  PcHostSession session{settings,
                        services,
                        streams,
                        console,
                        [&] { return headless != nullptr; },
                        startScreen,
                        [] { cleanup::StopAsJob(); },
                        warnOfTerminal,
                        keepScreen};
  int status = program(session);
  terminal.reset();
  streams.flush();
  return status;
}
