#include "platform/exec/run_command.hpp"

#include <string>

int RunCommand(dos::ProgramRunner& runner, std::string_view commandLine, bool useCommandProcessor,
               dos::LineMeaning meaning) {
  std::string program;
  std::string tail;
  if (useCommandProcessor) {
    program = runner.dos().getEnv("COMSPEC");
    tail = "/C " + std::string(commandLine);
  } else {
    std::size_t blank = commandLine.find(' ');
    program = std::string(commandLine.substr(0, blank));
    if (blank != std::string_view::npos) tail = std::string(commandLine.substr(blank));
  }
  if (program.empty()) return static_cast<int>(dos::Error::kFileNotFound);
  dos::ExecResult r = runner.execute(program, tail, meaning);
  return static_cast<int>(r.error);
}
