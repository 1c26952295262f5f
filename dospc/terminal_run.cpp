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
#include "dospc/program_environment.hpp"

namespace dospc {

namespace {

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

TerminalOutcome RunLoaded(const PcDevices& devices, dos::Dos& dos, const LoadRequest& request,
                          const std::string& commandLine);

}  // namespace

TerminalOutcome RunInTerminal(const PcDevices& devices, dos::Dos& dos, const std::string& dosName,
                              const std::string& tail,
                              const std::vector<std::string>& setVariables) {
  LoadRequest request;
  request.dosName = dosName;
  request.tail = tail;
  request.variables = ProgramEnvironment(dos, setVariables);
  std::string error;
  if (!ReadProgram(dos, dosName, request.file, error)) {
    return TerminalOutcome{kAbnormalStatus, "error: " + error};
  }
  return RunLoaded(devices, dos, request, "");
}

TerminalOutcome RunCommandInTerminal(const PcDevices& devices, dos::Dos& dos,
                                     const std::string& line,
                                     const std::vector<std::string>& setVariables) {
  LoadRequest request;
  request.dosName = std::string(command::kComspec);
  // The PSP says /C as COMMAND /C's does; the whole line goes past it.
  request.tail = (" /C " + line).substr(0, psp::kLongestTail);
  request.variables = ProgramEnvironment(dos, setVariables);
  request.file = command::CommandImage();
  return RunLoaded(devices, dos, request, line);
}

namespace {

// The program of the request run on a new PC; the first command processor
// takes commandLine in place of its tail.
TerminalOutcome RunLoaded(const PcDevices& devices, dos::Dos& dos, const LoadRequest& request,
                          const std::string& commandLine) {
  TerminalOutcome outcome;
  auto memory = std::make_unique<Memory>();
  Pc pc(*memory);
  if (!pc.ready()) return TerminalOutcome{kAbnormalStatus, "error: " + pc.message()};
  Bios bios(*memory, devices.console);
  bios.onStopKey = devices.stopAsJob;
  bios.startScreen = devices.startScreen;
  bios.keysFromInput = devices.keysFromInput;
  bios.streams = devices.streams;
  PcBiosCpu cpu(pc);
  DosProcesses processes(pc, dos, bios, devices.streams);
  processes.install();
  InstallBios(pc, bios, cpu);
  command::CommandService commands(command::Machine{pc, processes, dos, bios});
  commands.install();
  commands.setFirstLine(commandLine);
  bios.start();
  LoadFailure failure = processes.start(request);
  if (!dos::Ok(failure.error)) return TerminalOutcome{kAbnormalStatus, "error: " + failure.message};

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
    case BiosEnding::kNoScreen:
      return TerminalOutcome{kAbnormalStatus, "error: " + bios.screenError()};
    case BiosEnding::kKeysEnded:
      return TerminalOutcome{kAbnormalStatus, "error: " + std::string(kKeysEndedMessage)};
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
