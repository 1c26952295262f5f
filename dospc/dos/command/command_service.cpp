#include "dospc/dos/command/command_service.hpp"

#include "dospc/dos/command/command_image.hpp"

namespace dospc::command {

namespace {

// Where INT 2Eh puts its EXEC of the command processor: in the BIOS
// segment, beside the code that makes the call and returns to the caller.
constexpr std::uint16_t kLineName = 0x1900;
constexpr std::uint16_t kLineTail = 0x1980;
constexpr std::uint16_t kLineParameters = 0x1A00;
constexpr std::uint16_t kLineFcb = 0x1A10;
constexpr std::uint16_t kLineCode = 0x1A20;  // INT 21h, RETF 2

}  // namespace

CommandService::CommandService(const Machine& machine) : m_(machine) {}

CommandService::~CommandService() = default;

void CommandService::install() {
  m_.pc.setService(kTurnVector, [this](Registers& r) { turn(r); });
  m_.pc.setService(0x2E, [this](Registers& r) { runLine(r); });
  Memory& memory = m_.pc.memory();
  const std::uint8_t code[] = {0xCD, 0x21, 0xCA, 0x02, 0x00};
  memory.writeBlock(Memory::linear(Pc::kBiosSegment, kLineCode), code, sizeof code);
  dos::Dos& dos = m_.dos;
  m_.processes.servedProgram = [&dos](const std::string& name, std::vector<std::uint8_t>& file) {
    std::string full = dos.fullPath(name);
    std::size_t slash = full.find_last_of('\\');
    bool named = full.substr(slash == std::string::npos ? 0 : slash + 1) == "COMMAND.COM";
    std::uint8_t attributes = 0;
    // COMSPEC's name always; COMMAND.COM elsewhere when no such file is there.
    if (!IsComspec(full) && !(named && !dos::Ok(dos.getAttributes(full, attributes)))) {
      return false;
    }
    file = CommandImage();
    return true;
  };
}

void CommandService::cleanup() {
  // A file still open is held, and the DOS layer erases no held file.
  m_.processes.kernel().closeEveryFile();
  for (auto& [serial, run] : runs_) run->cleanup();
  runs_.clear();
}

void CommandService::turn(Registers& r) {
  std::uint16_t psp = m_.processes.process().psp;
  Memory& memory = m_.pc.memory();
  std::uint32_t serialAt = Memory::linear(psp, layout::kSerial);
  std::uint16_t serial = memory.read16(serialAt);
  auto found = runs_.find(serial);
  if (serial == 0 || found == runs_.end()) {
    serial = nextSerial_++;
    if (nextSerial_ == 0) nextSerial_ = 1;
    memory.write16(serialAt, serial);
    std::string line = std::move(firstLine_);
    firstLine_.clear();
    found = runs_.emplace(serial, std::make_unique<Interpreter>(m_, psp, line)).first;
  }
  found->second->turn(r);
  if (found->second->finished()) runs_.erase(found);
}

void CommandService::runLine(Registers& r) {
  // DS:SI: a count, the line, a CR. It runs as "COMMAND /C line".
  Memory& memory = m_.pc.memory();
  std::uint32_t from = Memory::linear(r.ds, r.si);
  std::uint8_t count = memory.read8(from);
  std::string line;
  for (std::uint32_t i = 0; i < count; ++i) {
    char c = static_cast<char>(memory.read8(from + 1 + i));
    if (c == '\r') break;
    line += c;
  }
  std::string tail = (" /C " + line).substr(0, psp::kLongestTail);
  std::string name(kComspec);
  memory.writeBlock(Memory::linear(Pc::kBiosSegment, kLineName), name.c_str(),
                    static_cast<std::uint32_t>(name.size() + 1));
  std::uint32_t tailAt = Memory::linear(Pc::kBiosSegment, kLineTail);
  memory.write8(tailAt, static_cast<std::uint8_t>(tail.size()));
  memory.writeBlock(tailAt + 1, tail.data(), static_cast<std::uint32_t>(tail.size()));
  memory.write8(tailAt + 1 + static_cast<std::uint32_t>(tail.size()), '\r');
  std::uint32_t fcb = Memory::linear(Pc::kBiosSegment, kLineFcb);
  for (std::uint32_t i = 0; i < 16; ++i) memory.write8(fcb + i, 0);
  std::uint32_t parameters = Memory::linear(Pc::kBiosSegment, kLineParameters);
  const std::uint16_t words[] = {
      0, kLineTail, Pc::kBiosSegment, kLineFcb, Pc::kBiosSegment, kLineFcb, Pc::kBiosSegment};
  for (std::uint32_t i = 0; i < 7; ++i) memory.write16(parameters + i * 2, words[i]);
  r.ax = 0x4B00;
  r.ds = r.es = Pc::kBiosSegment;
  r.dx = kLineName;
  r.bx = kLineParameters;
  r.cs = Pc::kBiosSegment;
  r.ip = kLineCode;
}

}  // namespace dospc::command
