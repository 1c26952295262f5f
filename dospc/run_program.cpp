#include "dospc/run_program.hpp"

#include <memory>

#include "dospc/dos/processes.hpp"

namespace dospc {

namespace {

constexpr std::uint8_t kCtrlC = 0x03;

// Keys from a script; output kept. A program that waits for a key the script
// does not hold is ended, so that a test never hangs.
class ScriptedDevice : public ConsoleDevice {
 public:
  ScriptedDevice(std::string keys, Pc& pc) : keys_(std::move(keys)), pc_(pc) {}
  bool keyReady() override { return next_ < keys_.size(); }
  std::uint16_t readKey() override {
    if (next_ >= keys_.size()) {
      pc_.fault("the program waited for a key the script does not hold");
      return 0x011B;  // Esc, until the PC stops
    }
    return static_cast<std::uint8_t>(keys_[next_++]);
  }
  void writeChar(std::uint8_t ch) override {
    output += static_cast<char>(ch);
    column_ = NextColumn(column_, ch);
  }
  int cursorColumn() override { return column_; }
  bool takeBreak() override {
    if (next_ < keys_.size() && static_cast<std::uint8_t>(keys_[next_]) == kCtrlC) {
      ++next_;
      return true;
    }
    return false;
  }
  std::string output;

 private:
  std::string keys_;
  std::size_t next_ = 0;
  int column_ = 0;
  Pc& pc_;
};

std::uint16_t ReadFile(dos::Dos& dos, const std::string& name, std::vector<std::uint8_t>& file) {
  dos::Handle handle = -1;
  dos::Error e = dos.open(name, dos::OpenMode::kRead, handle);
  if (!dos::Ok(e)) return static_cast<std::uint16_t>(e);
  std::uint32_t size = 0;
  e = dos.fileSize(handle, size);
  if (dos::Ok(e)) {
    file.resize(size);
    std::uint32_t done = 0;
    e = dos.read(handle, file.data(), size, done);
    file.resize(done);
  }
  // Only read: nothing is lost when the close fails.
  dos::BestEffort(dos.close(handle));
  return static_cast<std::uint16_t>(e);
}

}  // namespace

RunResult RunProgram(dos::Dos& dos, const RunRequest& request) {
  RunResult outcome;
  auto memory = std::make_unique<Memory>();
  Pc pc(*memory);
  if (!pc.ready()) {
    outcome.message = pc.message();
    return outcome;
  }
  ScriptedDevice device(request.keys, pc);
  DosProcesses processes(pc, dos, device);
  processes.install();
  LoadRequest load;
  load.dosName = dos.fullPath(request.program);
  load.tail = request.tail;
  load.variables = request.variables;
  if (ReadFile(dos, request.program, load.file) != 0) {
    outcome.message = load.dosName + ": the program file cannot be read";
    return outcome;
  }
  LoadFailure failure = processes.start(load);
  if (!dos::Ok(failure.error)) {
    outcome.message = load.dosName + ": " + failure.message;
    return outcome;
  }
  outcome.loaded = true;
  outcome.ending = pc.run(processes.startRegisters());
  outcome.exitCode = processes.exitCode();
  outcome.output = device.output;
  outcome.message = pc.message();
  return outcome;
}

}  // namespace dospc
