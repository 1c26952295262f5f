#include "dospc/dos/loader.hpp"

#include <algorithm>

namespace dospc {

namespace {

constexpr std::size_t kLargestEnvironment = 0x8000;
constexpr std::uint16_t kDosVersion = 0x0005;  // 5.0: major in the low byte
constexpr std::uint8_t kTailEnd = 0x0D;

std::string BaseName(std::string_view dosName) {
  std::size_t slash = dosName.find_last_of("\\:/");
  std::string_view base = slash == std::string_view::npos ? dosName : dosName.substr(slash + 1);
  return std::string(base.substr(0, base.find('.')));
}

std::uint16_t Paragraphs(std::uint32_t bytes) {
  return static_cast<std::uint16_t>((bytes + 15) / 16);
}

LoadFailure Fail(dos::Error code, std::string message) {
  return {code, std::move(message)};
}

std::string NotEnoughMemory(std::uint32_t neededParagraphs) {
  return "not enough memory: it needs " + std::to_string((neededParagraphs * 16 + 1023) / 1024) +
         " KB";
}

// Applies the relocation table to the module at `start`; false when an
// entry points outside [start, end) paragraphs.
bool Relocate(Memory& memory, const std::vector<std::uint8_t>& file, const ExeLayout& layout,
              std::uint16_t start, std::uint16_t relocation, std::uint32_t endLinear) {
  const MzHeader& h = layout.header;
  for (std::uint32_t i = 0; i < h.relocations; ++i) {
    std::uint32_t at = h.relocationOffset + i * 4;
    std::uint16_t offset = static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
    std::uint16_t segment = static_cast<std::uint16_t>(file[at + 2] | (file[at + 3] << 8));
    std::uint32_t target = Memory::linear(start, 0) + Memory::linear(segment, offset);
    if (target + 2 > endLinear) return false;
    memory.write16(target, static_cast<std::uint16_t>(memory.read16(target) + relocation));
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> EnvironmentBlock(const std::vector<std::string>& variables,
                                           std::string_view programName) {
  std::vector<std::uint8_t> block;
  for (const std::string& v : variables) {
    if (v.empty()) continue;
    block.insert(block.end(), v.begin(), v.end());
    block.push_back(0);
  }
  // An empty environment still ends with its terminating NUL pair.
  if (block.empty()) block.push_back(0);
  block.push_back(0);
  block.push_back(1);
  block.push_back(0);
  block.insert(block.end(), programName.begin(), programName.end());
  block.push_back(0);
  if (block.size() > kLargestEnvironment) return {};
  return block;
}

std::vector<std::string> EnvironmentVariables(const Memory& memory, std::uint16_t segment) {
  std::vector<std::string> variables;
  std::uint32_t base = Memory::linear(segment, 0);
  std::string current;
  for (std::uint32_t i = 0; i < kLargestEnvironment; ++i) {
    std::uint8_t c = memory.read8(base + i);
    if (c != 0) {
      current += static_cast<char>(c);
      continue;
    }
    if (current.empty()) break;
    variables.push_back(current);
    current.clear();
  }
  return variables;
}

void BuildPsp(Memory& memory, std::uint16_t segment, std::uint16_t topSegment,
              std::uint16_t parentPsp, std::uint16_t environment, std::string_view tail) {
  std::uint32_t base = Memory::linear(segment, 0);
  for (std::uint32_t i = 0; i < 0x100; ++i) memory.write8(base + i, 0);
  memory.write8(base + 0, 0xCD);  // INT 20h
  memory.write8(base + 1, 0x20);
  memory.write16(base + psp::kTopSegment, topSegment);
  // The CP/M entry: a far call DOS places at 5; the word at 6 is the
  // segment's size that CP/M programs read there.
  memory.write8(base + 5, 0x9A);
  memory.write16(base + 6, 0xFEF0);
  memory.write16(base + 8, 0xF01D);
  // The vectors as they are when the program starts, restored at its end.
  for (std::uint16_t i = 0; i < 3; ++i) {
    memory.write16(base + psp::kTerminate + i * 4, memory.read16((0x22u + i) * 4));
    memory.write16(base + psp::kTerminate + i * 4 + 2, memory.read16((0x22u + i) * 4 + 2));
  }
  memory.write16(base + psp::kParent, parentPsp);
  EmptyHandleTable(memory, segment);
  memory.write16(base + psp::kEnvironment, environment);
  memory.write16(base + psp::kPrevious, 0xFFFF);
  memory.write16(base + psp::kPrevious + 2, 0xFFFF);
  memory.write16(base + psp::kVersion, kDosVersion);
  const std::uint8_t dosCall[] = {0xCD, 0x21, 0xCB};
  memory.writeBlock(base + psp::kDosCall, dosCall, sizeof dosCall);
  // Blank FCBs: no drive, blank names.
  for (std::uint16_t fcb : {psp::kFcb1, psp::kFcb2}) {
    for (std::uint32_t i = 1; i <= 11; ++i) memory.write8(base + fcb + i, ' ');
  }
  std::size_t length = std::min(tail.size(), psp::kLongestTail);
  memory.write8(base + psp::kTail, static_cast<std::uint8_t>(length));
  memory.writeBlock(base + psp::kTail + 1, tail.data(), static_cast<std::uint32_t>(length));
  memory.write8(base + psp::kTail + 1 + static_cast<std::uint32_t>(length), kTailEnd);
}

LoadFailure LoadProgram(Memory& memory, MemoryBlocks& blocks, const LoadRequest& request,
                        LoadedProgram& loaded) {
  ImageKind kind = ClassifyImage(request.file, request.dosName);
  if (kind == ImageKind::kNotDos) {
    std::string_view name = request.dosName;
    bool batch = name.size() >= 4 && name.substr(name.size() - 4) == ".BAT";
    return Fail(dos::Error::kBadFormat,
                batch ? "a batch file: the PC runs .COM and .EXE programs, DOSBox runs batch files"
                      : "it is no DOS program");
  }
  ExeLayout layout;
  if (kind == ImageKind::kExe) {
    std::string wrong = CheckExe(request.file, layout);
    if (!wrong.empty()) return Fail(dos::Error::kBadFormat, "a damaged program file: " + wrong);
  } else if (request.file.size() > kLargestCom) {
    return Fail(dos::Error::kBadFormat, "a .COM program larger than 64 KB");
  }

  std::vector<std::uint8_t> environment = EnvironmentBlock(request.variables, request.dosName);
  if (environment.empty())
    return Fail(dos::Error::kBadEnvironment, "its environment is larger than 32 KB");
  std::uint16_t envSegment = 0;
  std::uint16_t largest = 0;
  std::uint16_t envParagraphs = Paragraphs(static_cast<std::uint32_t>(environment.size()));
  // The environment's block is owned by the program once its PSP is known.
  if (!dos::Ok(blocks.allocate(envParagraphs, MemoryBlocks::kOwnerDos, envSegment, largest))) {
    return Fail(dos::Error::kNotEnoughMemory, NotEnoughMemory(envParagraphs));
  }
  memory.writeBlock(Memory::linear(envSegment, 0), environment.data(),
                    static_cast<std::uint32_t>(environment.size()));

  // The program's block: all memory for a .COM; for an MZ file the module,
  // the PSP and up to maxAlloc more, at least minAlloc.
  std::uint32_t need = 0, want = 0;
  if (kind == ImageKind::kCom) {
    need = Paragraphs(static_cast<std::uint32_t>(request.file.size()) + 0x100 + 2);
    want = 0xFFFF;
  } else {
    need = psp::kParagraphs + layout.imageParagraphs + layout.header.minAlloc;
    want = psp::kParagraphs + layout.imageParagraphs + layout.header.maxAlloc;
  }
  std::uint16_t available = blocks.largestFree();
  if (need > available) {
    dos::BestEffort(blocks.release(envSegment));  // just allocated: a block that frees
    return Fail(dos::Error::kNotEnoughMemory, NotEnoughMemory(need));
  }
  auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(want, available));
  std::uint16_t pspSegment = 0;
  if (!dos::Ok(blocks.allocate(size, MemoryBlocks::kOwnerDos, pspSegment, largest))) {
    dos::BestEffort(blocks.release(envSegment));  // just allocated: a block that frees
    return Fail(dos::Error::kNotEnoughMemory, NotEnoughMemory(need));
  }
  blocks.setOwner(envSegment, pspSegment);
  blocks.setOwner(pspSegment, pspSegment);
  blocks.setName(pspSegment, BaseName(request.dosName));
  auto top = static_cast<std::uint16_t>(pspSegment + size);
  BuildPsp(memory, pspSegment, top, request.parentPsp, envSegment, request.tail);
  loaded.tailCut = request.tail.size() > psp::kLongestTail;
  loaded.psp = pspSegment;
  loaded.environment = envSegment;

  Registers& r = loaded.start;
  r = Registers{};
  r.ds = r.es = pspSegment;
  if (kind == ImageKind::kCom) {
    memory.writeBlock(Memory::linear(pspSegment, 0x100), request.file.data(),
                      static_cast<std::uint32_t>(request.file.size()));
    r.cs = r.ss = pspSegment;
    r.ip = 0x100;
    std::uint32_t bytes = static_cast<std::uint32_t>(size) * 16;
    r.sp = bytes >= 0x10000 ? 0xFFFE : static_cast<std::uint16_t>((bytes - 2) & 0xFFFE);
    // A RET from the program's top level reaches the INT 20h at PSP:0.
    memory.write16(Memory::linear(r.ss, r.sp), 0);
  } else {
    auto start = static_cast<std::uint16_t>(pspSegment + psp::kParagraphs);
    memory.writeBlock(Memory::linear(start, 0), request.file.data() + layout.imageOffset,
                      layout.imageSize);
    std::uint32_t end = Memory::linear(top, 0);
    const MzHeader& h = layout.header;
    std::uint32_t entry = Memory::linear(start, 0) + Memory::linear(h.cs, h.ip);
    if (!Relocate(memory, request.file, layout, start, start, end) || entry >= end) {
      blocks.releaseOwnedBy(pspSegment);
      return Fail(dos::Error::kBadFormat,
                  entry >= end ? "a damaged program file: its start lies outside it"
                               : "a damaged program file: a relocation lies outside it");
    }
    r.cs = static_cast<std::uint16_t>(start + h.cs);
    r.ip = h.ip;
    r.ss = static_cast<std::uint16_t>(start + h.ss);
    r.sp = h.sp;
  }
  r.bx = 0;
  r.cx = 0x00FF;
  r.dx = pspSegment;
  r.si = r.ip;
  r.di = r.sp;
  r.bp = 0x091C;
  r.flags = 0x0202;
  return {};
}

LoadFailure LoadOverlay(Memory& memory, const std::vector<std::uint8_t>& file,
                        std::string_view dosName, std::uint16_t segment, std::uint16_t relocation,
                        std::uint16_t endSegment) {
  ImageKind kind = ClassifyImage(file, dosName);
  const std::uint8_t* bytes = file.data();
  std::uint32_t count = static_cast<std::uint32_t>(file.size());
  ExeLayout layout;
  if (kind == ImageKind::kExe) {
    std::string wrong = CheckExe(file, layout);
    if (!wrong.empty()) return Fail(dos::Error::kBadFormat, "a damaged overlay file: " + wrong);
    bytes += layout.imageOffset;
    count = layout.imageSize;
  }
  // An overlay is any file's bytes: DOS loads data files this way too.
  std::uint32_t end = Memory::linear(endSegment, 0);
  if (Memory::linear(segment, 0) + count > end)
    return Fail(dos::Error::kNotEnoughMemory, "the overlay does not fit");
  memory.writeBlock(Memory::linear(segment, 0), bytes, count);
  if (kind == ImageKind::kExe && !Relocate(memory, file, layout, segment, relocation, end)) {
    return Fail(dos::Error::kBadFormat, "a damaged overlay file: a relocation lies outside it");
  }
  return {};
}

}  // namespace dospc
