#include "dospc/command_run.hpp"

#include <memory>

#include "dospc/dos/command/command_image.hpp"
#include "dospc/dos/command/command_service.hpp"
#include "dospc/dos/processes.hpp"

namespace dospc {

namespace {

constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kQuit = 0x1C;

// Keys from a script, held back until DOS has checked for Ctrl+C often
// enough; a program that waits for a key the script lacks is ended.
class ScriptedKeys : public ConsoleDevice {
 public:
  ScriptedKeys(const CommandRequest& request, Pc& pc)
      : keys_(request.keys), delay_(request.keysAfterChecks), checksLeft_(delay_), pc_(pc) {}
  bool keyReady() override { return arrived() && next_ < keys_.size(); }
  std::uint16_t readKey() override {
    // Once the PC is stopping, no key comes any more, as from the BIOS.
    if (pc_.ending() != PcEnding::kRunning) return 0;
    if (!arrived() || next_ >= keys_.size()) {
      pc_.fault("the program waited for a key the script does not hold");
      return 0x011B;
    }
    return quitOr(static_cast<std::uint8_t>(keys_[next_++]));
  }
  void writeChar(std::uint8_t ch) override {
    output += static_cast<char>(ch);
    column_ = NextColumn(column_, ch);
  }
  int cursorColumn() override { return column_; }
  bool takeBreak() override {
    if (!arrived()) {
      --checksLeft_;
      return false;
    }
    if (next_ >= keys_.size()) return false;
    auto key = static_cast<std::uint8_t>(keys_[next_]);
    if (key == kQuit) {
      ++next_;
      pc_.stop();
      return false;
    }
    if (key != kCtrlC) return false;
    ++next_;
    return true;
  }
  std::string output;

 private:
  // FFh in the script holds the keys after it back as long again.
  bool arrived() {
    if (checksLeft_ == 0 && next_ < keys_.size() &&
        static_cast<std::uint8_t>(keys_[next_]) == kLater) {
      ++next_;
      checksLeft_ = delay_;
    }
    return checksLeft_ <= 0;
  }
  std::uint16_t quitOr(std::uint8_t key) {
    if (key == kQuit) pc_.stop();
    return key;
  }
  static constexpr std::uint8_t kLater = 0xFF;
  std::string keys_;
  int delay_;
  int checksLeft_;
  std::size_t next_ = 0;
  int column_ = 0;
  Pc& pc_;
};

}  // namespace

CommandResult RunCommandLine(dos::Dos& dos, const CommandRequest& request) {
  CommandResult outcome;
  auto memory = std::make_unique<Memory>();
  Pc pc(*memory);
  if (!pc.ready()) {
    outcome.message = pc.message();
    return outcome;
  }
  ScriptedKeys device(request, pc);
  DosProcesses processes(pc, dos, device);
  processes.install();
  command::CommandService commands(command::Machine{pc, processes, dos, device});
  commands.install();
  commands.setFirstLine(request.line);
  LoadRequest load;
  load.dosName = std::string(command::kComspec);
  load.file = command::CommandImage();
  load.variables = request.variables;
  LoadFailure failure = processes.start(load);
  if (!dos::Ok(failure.error)) {
    outcome.message = failure.message;
    return outcome;
  }
  outcome.loaded = true;
  outcome.ending = pc.run(processes.startRegisters());
  commands.cleanup();
  outcome.exitCode = processes.exitCode();
  outcome.output = device.output;
  outcome.message = pc.message();
  return outcome;
}

}  // namespace dospc
