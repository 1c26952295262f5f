// The command processor as the PC serves it: its program under COMSPEC's
// name for EXEC, an interpreter for each run of that program, and INT 2Eh,
// which runs a line through a new run of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "dospc/dos/command/interpreter.hpp"

namespace dospc::command {

class CommandService {
 public:
  explicit CommandService(const Machine& machine);
  ~CommandService();
  CommandService(const CommandService&) = delete;
  CommandService& operator=(const CommandService&) = delete;

  // The turn's vector, INT 2Eh, and the program behind COMSPEC's name.
  void install();
  // The line the first run takes in place of its tail's (a line longer
  // than a tail holds, from zelmdos's own command line).
  void setFirstLine(std::string line) { firstLine_ = std::move(line); }
  // Removes what runs left behind when the PC stopped under them.
  void cleanup();

 private:
  void turn(Registers& r);
  void runLine(Registers& r);

  Machine m_;
  std::map<std::uint16_t, std::unique_ptr<Interpreter>> runs_;  // by serial number
  std::uint16_t nextSerial_ = 1;
  std::string firstLine_;
};

}  // namespace dospc::command
