// DOS programs for the program runner: the run of one on the built-in PC or
// in the DOS emulator, whose configuration mounts the DOS view's drives, sets
// the current drive and directories, and starts the program through the tail
// loader.
#include <optional>
#include <string>

#include "platform/dos/dos_rules.hpp"
#include "platform/exec/dos_emulator.hpp"
#include "platform/exec/exec_internal.hpp"
#include "platform/exec/program_runner.hpp"
#include "platform/exec/tail_loader.hpp"
#include "platform/host/private_temp_file.hpp"

namespace dos {

using exec_internal::Extension;

namespace {

// Why a DOS program did not start when its files for the emulator (the
// settings, the tail loader) could not be made in the temporary directory.
constexpr const char* kNoTemporaryFiles =
    "DOS program cannot start: no temporary files for the DOS emulator";

}  // namespace

ExecResult ProgramRunner::runDosProgram(const std::string& hostFile, std::string_view tail) {
  const std::string& name = emulator.program;
  if (name.empty()) {
    runProblem_ = "DOS programs are off: ZELM_DOS_EMULATOR is empty";
    return {Error::kFileNotFound, 0};
  }
  if (name != "builtin") return runInEmulator(name, hostFile, tail);
  // Batch files too: the PC's command interpreter runs them.
  ExecResult ran{Error::kOk, 0};
  if (runOnBuiltinPc(hostFile, tail, ran)) return ran;
  std::string problem = std::move(runProblem_);
  runProblem_.clear();
  ran = runInEmulator("dosbox", hostFile, tail);
  // Without the emulator, the reason the PC gave up is the one to show.
  if (!Ok(ran.error) && !problem.empty()) runProblem_ = problem;
  return ran;
}

ExecResult ProgramRunner::runInEmulator(const std::string& name, const std::string& hostFile,
                                        std::string_view tail) {
  std::optional<std::string> binary =
      emulator::FindProgram(name, emulator::EnvValue(dos_.hostEnvironment(), "PATH"));
  if (!binary) {
    runProblem_ = name == "dosbox" ? "DOS program needs dosbox: apt install dosbox"
                                   : "DOS program needs " + name + ": not found";
    return {Error::kFileNotFound, 0};
  }
  if (!emulator::HasDisplay(dos_.hostEnvironment())) {
    runProblem_ = "no display for the DOS emulator: set SDL_VIDEODRIVER=caca";
    return {Error::kFileNotFound, 0};
  }

  emulator::StartUp startUp;
  for (const auto& [letter, directory] : dos_.driveRoots()) startUp.drives[letter] = directory;
  // DOSBox reaches a file or directory whose host names are longer than 8.3
  // only through its own short aliases.
  auto dosboxForm = [this](char letter, const std::string& host, const std::string& otherwise) {
    const std::string& root = dos_.driveRoots().at(letter);
    if (host.compare(0, root.size(), root) != 0) return otherwise;
    return emulator::DosboxDirectory(root, std::string_view(host).substr(root.size()));
  };
  for (const auto& [letter, directory] : dos_.currentDirectories()) {
    std::optional<std::string> host = dos_.hostPath(std::string(1, letter) + ":" + directory);
    startUp.directories[letter] = host ? dosboxForm(letter, *host, directory) : directory;
  }
  startUp.currentDrive = static_cast<char>('A' + dos_.currentDrive());
  startUp.program = dos_.dosPath(hostFile);
  startUp.tail = std::string(tail);
  if (startUp.program.empty()) return {Error::kFileNotFound, 0};
  startUp.program = startUp.program.substr(0, 2) +
                    dosboxForm(startUp.program[0], hostFile, startUp.program.substr(2));
  // The loader and its data on a CD image the emulator mounts, and the
  // configuration: files without names, opened by the emulator as /dev/fd/N,
  // so that nothing is left behind however the shell ends. A batch file needs
  // no loader (its tail is DOS's to read).
  UnnamedTempFile loader(dos_.hostEnvironment());
  std::vector<int> handed;
  if (Extension(hostFile) != ".BAT") {
    startUp.loaderDrive = emulator::LoaderDrive(startUp.drives);
    startUp.loaderImage = loader.childPath();
    if (startUp.loaderDrive == 0 ||
        !loader.write(emulator::LoaderImage(
            {{"TAILLOAD.COM", std::string(DosTailLoader())},
             {"RUN.DAT", emulator::TailLoaderData(startUp.program, tail)}}))) {
      runProblem_ = kNoTemporaryFiles;
      return {Error::kTooManyOpenFiles, 0};
    }
    handed.push_back(loader.fd());
  }
  UnnamedTempFile configFile(dos_.hostEnvironment());
  if (!configFile.write(emulator::ConfigurationText(startUp))) {
    runProblem_ = kNoTemporaryFiles;
    return {Error::kWriteFault, 0};
  }
  handed.push_back(configFile.fd());

  std::vector<std::string> argv{*binary};
  std::string userConfig =
      emulator.configSet
          ? emulator.config
          : emulator::UsualUserConfiguration(emulator::EnvValue(dos_.hostEnvironment(), "HOME"));
  if (!userConfig.empty()) argv.insert(argv.end(), {"-conf", userConfig});
  argv.insert(argv.end(), {"-conf", configFile.childPath()});
  bool drawsInTerminal = emulator::EnvValue(dos_.hostEnvironment(), "SDL_VIDEODRIVER") == "caca";
  ExecResult ran =
      runHostProgram(emulator::LoggedCommand(
                         argv, emulator::EmulatorLogFile(dos_.hostEnvironment()), drawsInTerminal),
                     childDirectory(), handed);
  if (!Ok(ran.error)) {
    runProblem_ = "DOS program needs " + name + ": it cannot be started";
  } else if (ran.exitStatus != 0) {
    runProblem_ =
        "the DOS emulator failed: " + name + " ended with status " + std::to_string(ran.exitStatus);
    ran.error = Error::kBadFormat;
  }
  return ran;
}

}  // namespace dos
