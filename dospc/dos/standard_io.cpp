// Standard input and output as the character functions (01h-0Ch) see them:
// the current process's handles 0 and 1, whatever is there (the console, a
// host stream, a file, a device), and the host streams behind 3Fh and 40h.
#include <utility>
#include <vector>

#include "dospc/dos/dos_kernel.hpp"

namespace dospc {

namespace {
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
// The access bits of an open mode: 0 read only, 1 write only, 2 both.
constexpr std::uint8_t kAccessMask = 0x07;
}  // namespace

bool DosKernel::inputIsConsole() {
  OpenFile* f = file(0);
  return f == nullptr || f->device == Device::kCon;
}

bool DosKernel::outputIsConsole() {
  OpenFile* f = file(1);
  return f == nullptr || f->device == Device::kCon;
}

bool DosKernel::readByte(OpenFile& f, std::uint8_t& byte) {
  std::uint32_t got = 0;
  if (f.hostStream) {
    return f.stream == StandardStreams::kInput && streams_ != nullptr &&
           streams_->read(&byte, 1, got) && got == 1;
  }
  switch (f.device) {
    case Device::kNone:
      return (f.access & kAccessMask) != 1 && dos::Ok(dos_.read(f.host, &byte, 1, got)) && got == 1;
    default:
      return false;  // NUL and the devices without input: at their end
  }
}

bool DosKernel::byteReady(OpenFile& f) {
  std::uint8_t byte = 0;
  if (f.hostStream) {
    return f.stream == StandardStreams::kInput && streams_ != nullptr &&
           streams_->inputWaiting(0) && streams_->peek(byte);
  }
  switch (f.device) {
    case Device::kNone: {
      std::uint32_t at = 0, size = 0;
      return dos::Ok(dos_.seek(f.host, 0, dos::SeekFrom::kCurrent, at)) &&
             dos::Ok(dos_.fileSize(f.host, size)) && at < size;
    }
    default:
      return false;
  }
}

std::uint8_t DosKernel::readInput() {
  if (inputIsConsole()) return readConsoleByte();
  std::uint8_t byte = 0;
  if (!readByte(*file(0), byte)) return kCtrlZ;
  // The LF of the CR LF that ended a line of 0Ah belonged to that line.
  if (std::exchange(inputAfterCr_, false) && byte == kLf && !readByte(*file(0), byte))
    return kCtrlZ;
  return byte;
}

bool DosKernel::inputReady() {
  if (inputIsConsole()) return pendingScan_ != 0 || console_.keyReady();
  OpenFile& f = *file(0);
  // At the end there is always a Ctrl+Z to read; a stream may have to wait.
  if (f.hostStream && streams_ != nullptr)
    return f.stream != StandardStreams::kInput || streams_->inputWaiting(0);
  return true;
}

void DosKernel::readInputLine(std::string& line, std::size_t maximum) {
  line.clear();
  OpenFile& f = *file(0);
  std::uint8_t byte = 0;
  while (readByte(f, byte)) {
    bool lfOfCrLf = inputAfterCr_ && byte == kLf;
    inputAfterCr_ = byte == kCr;
    if (lfOfCrLf) continue;
    if (byte == kCr || byte == kLf) return;
    // What does not fit the buffer is dropped, as the keys typed into a
    // full one are.
    if (line.size() + 1 < maximum) line += static_cast<char>(byte);
  }
  inputAfterCr_ = false;
  if (line.empty()) line = std::string(1, static_cast<char>(kCtrlZ));
}

int DosKernel::writeByte(OpenFile& f, std::uint8_t byte, bool direct) {
  std::uint32_t put = 0;
  if (f.hostStream) {
    if (streams_ != nullptr && f.stream != StandardStreams::kInput)
      streams_->write(f.stream, &byte, 1);
    return 1;
  }
  switch (f.device) {
    case Device::kCon:
      if (direct) {
        console_.writeChar(byte);
        return 1;
      }
      return consoleOut(byte);
    case Device::kNone:
      if ((f.access & kAccessMask) == 0) return 1;
      f.written = true;
      dos::BestEffort(dos_.write(f.host, &byte, 1, put));  // a full disk takes nothing
      return 1;
    default:
      return 1;  // NUL, the printer and the serial line swallow it
  }
}

int DosKernel::echo(std::uint8_t ch, bool direct) {
  OpenFile* f = file(1);
  if (f != nullptr) return writeByte(*f, ch, direct);
  if (!direct) return consoleOut(ch);
  console_.writeChar(ch);
  return 1;
}

dos::Error DosKernel::readStream(OpenFile& f, std::uint32_t address, std::uint16_t count,
                                 std::uint16_t& done) {
  done = 0;
  if (f.stream != StandardStreams::kInput) return dos::Error::kAccessDenied;
  if (streams_ == nullptr || count == 0) return dos::Error::kOk;
  std::vector<std::uint8_t> buffer(count);
  std::uint32_t got = 0;
  // A read error ends the input, as a file's end does.
  if (!streams_->read(buffer.data(), count, got)) return dos::Error::kOk;
  memory_.writeBlock(address, buffer.data(), got);
  done = static_cast<std::uint16_t>(got);
  return dos::Error::kOk;
}

dos::Error DosKernel::writeStream(OpenFile& f, std::uint32_t address, std::uint16_t count,
                                  std::uint16_t& done) {
  done = 0;
  if (f.stream == StandardStreams::kInput) return dos::Error::kAccessDenied;
  if (streams_ == nullptr || count == 0) return dos::Error::kOk;
  std::vector<std::uint8_t> buffer(count);
  memory_.readBlock(address, buffer.data(), count);
  done = static_cast<std::uint16_t>(streams_->write(f.stream, buffer.data(), count));
  return dos::Error::kOk;
}

}  // namespace dospc
