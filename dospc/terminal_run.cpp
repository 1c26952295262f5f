#include "dospc/terminal_run.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "dospc/bios/bios.hpp"
#include "dospc/bios/bios_on_pc.hpp"
#include "dospc/cpu/pc.hpp"
#include "dospc/dos/command/command_image.hpp"
#include "dospc/dos/command/command_service.hpp"
#include "dospc/dos/processes.hpp"

namespace dospc {

namespace {

// What a DOS program's environment holds: the PC's own command processor,
// the path and the prompt in DOS form, and nothing else of the host's.
std::vector<std::string> ProgramEnvironment(const dos::Dos& dos) {
  std::vector<std::string> variables = {"COMSPEC=" + std::string(command::kComspec)};
  bool prompt = false;
  for (const std::string& v : dos.environment()) {
    for (const char* name : {"PATH=", "PROMPT="}) {
      if (v.rfind(name, 0) == 0) variables.push_back(v);
    }
    prompt = prompt || v.rfind("PROMPT=", 0) == 0;
  }
  if (!prompt) variables.push_back("PROMPT=$P$G");
  return variables;
}

// The whole program file, read through the DOS layer as the program would.
bool ReadProgram(dos::Dos& dos, const std::string& dosName, std::vector<std::uint8_t>& file,
                 std::string& error) {
  dos::Handle handle = -1;
  if (dos.open(dosName, dos::OpenMode::kRead, handle) != dos::Error::kOk) {
    error = dosName + ": cannot be read";
    return false;
  }
  std::uint32_t size = 0;
  bool ok = dos.fileSize(handle, size) == dos::Error::kOk;
  // More than the PC's memory cannot be a program that runs; the loader
  // says so with the size it sees.
  constexpr std::uint32_t kLargest = 0xA0000;
  file.resize(std::min(size, kLargest + 1));
  std::uint32_t done = 0;
  ok = ok && dos.read(handle, file.data(), static_cast<std::uint32_t>(file.size()), done) ==
                 dos::Error::kOk;
  dos::BestEffort(dos.close(handle));  // only read: nothing is lost
  file.resize(done);
  if (!ok) error = dosName + ": cannot be read";
  return ok;
}

TerminalOutcome RunLoaded(Console& console, dos::Dos& dos, const LoadRequest& request,
                          const std::string& commandLine, const std::function<void()>& stopAsJob);

}  // namespace

TerminalOutcome RunInTerminal(Console& console, dos::Dos& dos, const std::string& dosName,
                              const std::string& tail, const std::function<void()>& stopAsJob) {
  LoadRequest request;
  request.dosName = dosName;
  request.tail = tail;
  request.variables = ProgramEnvironment(dos);
  std::string error;
  if (!ReadProgram(dos, dosName, request.file, error)) {
    return TerminalOutcome{kAbnormalStatus, "error: " + error};
  }
  return RunLoaded(console, dos, request, "", stopAsJob);
}

TerminalOutcome RunCommandInTerminal(Console& console, dos::Dos& dos, const std::string& line,
                                     const std::function<void()>& stopAsJob) {
  LoadRequest request;
  request.dosName = std::string(command::kComspec);
  // The PSP says /C as COMMAND /C's does; the whole line goes past it.
  request.tail = (" /C " + line).substr(0, psp::kLongestTail);
  request.variables = ProgramEnvironment(dos);
  request.file = command::CommandImage();
  return RunLoaded(console, dos, request, line, stopAsJob);
}

namespace {

// The program of the request run on a new PC in the console; the first
// command processor takes commandLine in place of its tail when it is given.
TerminalOutcome RunLoaded(Console& console, dos::Dos& dos, const LoadRequest& request,
                          const std::string& commandLine, const std::function<void()>& stopAsJob) {
  TerminalOutcome outcome;
  auto memory = std::make_unique<Memory>();
  Pc pc(*memory);
  if (!pc.ready()) return TerminalOutcome{kAbnormalStatus, "error: " + pc.message()};
  Bios bios(*memory, console);
  bios.onStopKey = stopAsJob;
  PcBiosCpu cpu(pc);
  DosProcesses processes(pc, dos, bios);
  processes.install();
  InstallBios(pc, bios, cpu);
  command::CommandService commands(command::Machine{pc, processes, dos, bios});
  commands.install();
  commands.setFirstLine(commandLine);
  bios.start();
  LoadFailure failure = processes.start(request);
  if (failure.dosError != 0) return TerminalOutcome{kAbnormalStatus, "error: " + failure.message};

  PcEnding ending = pc.run(processes.startRegisters());
  // A pipe's files of a line that Ctrl+\ or a fault ended go now.
  commands.cleanup();
  bios.present();
  switch (bios.ending()) {
    case BiosEnding::kQuitKey:
      return TerminalOutcome{kQuitStatus, ""};
    case BiosEnding::kGraphics:
      return TerminalOutcome{kAbnormalStatus, bios.wroteSomething()
                                                  ? "error: " + std::string(kNeedsGraphicsForShell)
                                                  : "graphics"};
    case BiosEnding::kNone:
      break;
  }
  if (ending == PcEnding::kFault) return TerminalOutcome{kAbnormalStatus, "error: " + pc.message()};
  if (!processes.endMessage().empty())
    return TerminalOutcome{processes.exitCode(), "error: " + processes.endMessage()};
  outcome.status = processes.exitCode();
  return outcome;
}

}  // namespace

}  // namespace dospc
