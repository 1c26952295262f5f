// Any bytes as a DOS program file, named .EXE and .COM, through the loader.
// Whatever the header says, loading either succeeds with a sound memory
// chain, a PSP and an entry point inside the program's block, or fails with
// a one-line message; nothing below the first memory block or above 640 KB
// changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dospc/dos/loader.hpp"
#include "dospc/dos/memory_blocks.hpp"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

constexpr std::uint16_t kFirst = 0x0100;
constexpr std::uint16_t kEnd = 0xA000;

// A pattern in the memory no load may write.
std::uint8_t Pattern(std::uint32_t at) {
  return static_cast<std::uint8_t>(at * 7 + 3);
}

void LoadAs(const std::vector<std::uint8_t>& file, const char* name) {
  static auto memory = std::make_unique<dospc::Memory>();
  for (std::uint32_t i = 0; i < dospc::Memory::kSize; ++i) memory->write8(i, Pattern(i));
  dospc::MemoryBlocks blocks(*memory);
  blocks.reset(kFirst, kEnd);
  dospc::LoadRequest request;
  request.dosName = name;
  request.file = file;
  request.tail = " A:B C";
  request.variables = {"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"};
  request.parentPsp = 0x0070;
  dospc::LoadedProgram loaded;
  dospc::LoadFailure failure = dospc::LoadProgram(*memory, blocks, request, loaded);
  for (std::uint32_t i = 0; i < kFirst * 16u; ++i) Check(memory->read8(i) == Pattern(i));
  for (std::uint32_t i = kEnd * 16u; i < dospc::Memory::kSize; ++i) {
    Check(memory->read8(i) == Pattern(i));
  }
  if (!dos::Ok(failure.error)) {
    Check(!failure.message.empty() && failure.message.find('\n') == std::string::npos);
    return;
  }
  std::uint16_t size = blocks.sizeOf(loaded.psp);
  Check(size > 0);
  Check(memory->read16(dospc::Memory::linear(loaded.psp, 0)) == 0x20CD);
  std::uint32_t entry = dospc::Memory::linear(loaded.start.cs, loaded.start.ip);
  Check(entry >= dospc::Memory::linear(loaded.psp, 0x100));
  Check(entry < dospc::Memory::linear(static_cast<std::uint16_t>(loaded.psp + size), 0));
  // The chain still walks to its end, and the program's blocks free again.
  blocks.releaseOwnedBy(loaded.psp);
  Check(blocks.largestFree() == kEnd - kFirst - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x30000) return 0;
  std::vector<std::uint8_t> file(data, data + size);
  LoadAs(file, "C:\\FUZZ.EXE");
  LoadAs(file, "C:\\FUZZ.COM");
  return 0;
}
