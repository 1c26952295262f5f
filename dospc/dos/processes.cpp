#include "dospc/dos/processes.hpp"

#include <algorithm>

namespace dospc {

namespace {

constexpr std::uint32_t kLargestProgramFile = 0xA0000;  // no more fits in 640 KB

// The BIOS data area's memory and equipment fields, and the video defaults
// of mode 3 that the BIOS keeps from then on.
void LayOutBiosData(Memory& m) {
  constexpr std::uint32_t kBda = 0x400;
  m.write16(kBda + 0x10, 0x0022);  // equipment: a coprocessor, 80x25 colour
  m.write16(kBda + 0x13, 640);     // conventional memory in KB
  m.write16(kBda + 0x1A, 0x1E);    // an empty keyboard buffer
  m.write16(kBda + 0x1C, 0x1E);
  m.write16(kBda + 0x80, 0x1E);
  m.write16(kBda + 0x82, 0x3E);
  m.write8(kBda + 0x49, 3);        // video mode
  m.write16(kBda + 0x4A, 80);      // columns
  m.write16(kBda + 0x4C, 0x1000);  // bytes of a page
  m.write16(kBda + 0x60, 0x0607);  // cursor shape
  m.write16(kBda + 0x63, 0x3D4);   // the CRT controller's port
  m.write8(kBda + 0x65, 0x29);     // mode control: text, blink
  m.write8(kBda + 0x84, 24);       // rows less one
  m.write16(kBda + 0x85, 16);      // character height
}

}  // namespace

DosProcesses::DosProcesses(Pc& pc, dos::Dos& dos, ConsoleDevice& console, StandardStreams* streams)
    : pc_(pc),
      memory_(pc.memory()),
      dos_(dos),
      blocks_(pc.memory()),
      kernel_(dos, pc.memory(), console, process_, streams) {}

void DosProcesses::install() {
  LayOutBiosData(memory_);
  blocks_.reset(dosarea::kFirstBlock, dosarea::kMemoryEnd);
  // The list of lists: programs that walk the memory chain find its start there.
  memory_.write16(Memory::linear(dosarea::kListSegment, dosarea::kListOffset - 2),
                  dosarea::kFirstBlock);
  BuildPsp(memory_, dosarea::kRootPsp, dosarea::kMemoryEnd, dosarea::kRootPsp, 0, "");
  // The case-map routine of the country information: a RETF.
  process_.caseMapSegment = Pc::kBiosSegment;
  process_.caseMapOffset = Pc::kBiosFreeOffset;
  memory_.write8(Memory::linear(Pc::kBiosSegment, Pc::kBiosFreeOffset), 0xCB);

  // A division that overflows: DOS's default handler ends the program.
  pc_.setService(0x00, [this](Registers& r) {
    pc_.fault("divide overflow in the program at " + Hex4(r.cs) + ":" + Hex4(r.ip));
  });
  pc_.setService(0x20, [this](Registers& r) { terminate(r, 0, Termination::kNormal); });
  pc_.setService(0x21, [this](Registers& r) { int21(r); });
  pc_.setService(0x23, [this](Registers& r) { terminate(r, 0, Termination::kBreak); });
  // The critical-error default: fail the call.
  pc_.setService(0x24, [](Registers& r) { r.setAl(3); });
  pc_.setService(0x25, [this](Registers& r) { absoluteDisk(r, 0x25); });
  pc_.setService(0x26, [this](Registers& r) { absoluteDisk(r, 0x26); });
  pc_.setService(0x27, [this](Registers& r) { resident(r, 0); });
  // INT 22h is only ever jumped to through a PSP; its default ends the run
  // (a child whose PSP kept it ends everything, with its return code).
  pc_.setService(0x22, [this](Registers&) {
    exitCode_ = lastReturn_ & 0xFF;
    pc_.stop();
  });
}

LoadFailure DosProcesses::start(const LoadRequest& request) {
  LoadRequest first = request;
  first.parentPsp = dosarea::kRootPsp;
  LoadedProgram loaded;
  LoadFailure failure = LoadProgram(memory_, blocks_, first, loaded);
  if (!dos::Ok(failure.error)) return failure;
  process_.psp = loaded.psp;
  process_.dtaSegment = loaded.psp;
  process_.dtaOffset = 0x80;
  kernel_.openStandardHandles(loaded.psp);
  start_ = loaded.start;
  // As a command processor does: the first two words of the tail become
  // the FCBs at 5Ch and 6Ch, and AL and AH say whether their drives exist.
  Registers parse;
  parse.ds = parse.es = loaded.psp;
  parse.si = psp::kTail + 1;
  std::uint16_t validity = 0;
  for (std::uint16_t fcb : {psp::kFcb1, psp::kFcb2}) {
    parse.di = fcb;
    parse.ax = 0x2901;
    if (kernel_.call(parse) && parse.al() == 0xFF) validity |= fcb == psp::kFcb1 ? 0x00FF : 0xFF00;
  }
  start_.ax = validity;
  return {};
}

std::uint16_t DosProcesses::fcbDrives(std::uint16_t pspSegment) const {
  std::uint16_t validity = 0;
  std::uint8_t first = memory_.read8(Memory::linear(pspSegment, psp::kFcb1));
  std::uint8_t second = memory_.read8(Memory::linear(pspSegment, psp::kFcb2));
  if (first != 0 && !dos_.driveValid(static_cast<std::uint8_t>(first - 1))) validity |= 0x00FF;
  if (second != 0 && !dos_.driveValid(static_cast<std::uint8_t>(second - 1))) validity |= 0xFF00;
  return validity;
}

// --- INT 21h ------------------------------------------------------------------

std::uint16_t DosProcesses::pspWord(std::uint16_t field) const {
  return memory_.read16(Memory::linear(process_.psp, field));
}

void DosProcesses::setPspWord(std::uint16_t field, std::uint16_t value) {
  memory_.write16(Memory::linear(process_.psp, field), value);
}

void DosProcesses::noteCodeRead(const Registers& before, const Registers& after) {
  if (after.carry()) return;
  switch (before.ah()) {
    case 0x3F:  // a file read into memory may be code the program runs next
      pc_.codeChanged(Memory::linear(before.ds, before.dx),
                      Memory::linear(before.ds, before.dx) + after.ax);
      break;
    case 0x14:
    case 0x21:
    case 0x27:  // FCB reads fill the DTA
      pc_.codeChanged(Memory::linear(process_.dtaSegment, process_.dtaOffset),
                      Memory::linear(process_.dtaSegment, process_.dtaOffset) + 0x10000);
      break;
    default:
      break;
  }
}

void DosProcesses::breakToProgram(Registers& r) {
  r.ip = static_cast<std::uint16_t>(r.ip - 2);
  pc_.enterInterrupt(r, 0x23);
}

void DosProcesses::terminate00(Registers& r) {
  terminate(r, 0, Termination::kNormal);
}

void DosProcesses::exit4C(Registers& r) {
  terminate(r, r.al(), Termination::kNormal);
}

void DosProcesses::keepResident31(Registers& r) {
  resident(r, r.al());
}

void DosProcesses::returnCode4D(Registers& r) {
  // Read once: DOS clears it.
  r.ax = lastReturn_;
  lastReturn_ = 0;
  r.setCarry(false);
}

void DosProcesses::newPsp26(Registers& r) {
  newPsp(r, false);
}

void DosProcesses::childPsp55(Registers& r) {
  newPsp(r, true);
}

void DosProcesses::setPsp50(Registers& r) {
  process_.psp = r.bx;
}

void DosProcesses::getPsp51(Registers& r) {
  r.bx = process_.psp;
}

void DosProcesses::listOfLists52(Registers& r) {
  r.es = dosarea::kListSegment;
  r.bx = dosarea::kListOffset;
}

void DosProcesses::setVector25(Registers& r) {
  memory_.write16(r.al() * 4u, r.dx);
  memory_.write16(r.al() * 4u + 2, r.ds);
}

void DosProcesses::getVector35(Registers& r) {
  r.bx = memory_.read16(r.al() * 4u);
  r.es = memory_.read16(r.al() * 4u + 2);
}

void DosProcesses::version30(Registers& r) {
  // 5.0, no OEM, no serial number; AL = 1 asks whether DOS is in ROM (no).
  r.ax = 0x0005;
  r.bx = 0;
  r.cx = 0;
}

void DosProcesses::breakFlag33(Registers& r) {
  switch (r.al()) {
    case 0x00:
      r.setDl(breakChecking_ ? 1 : 0);
      return;
    case 0x01:
      breakChecking_ = r.dl() != 0;
      return;
    case 0x02: {
      bool was = breakChecking_;
      breakChecking_ = r.dl() != 0;
      r.setDl(was ? 1 : 0);
      return;
    }
    case 0x05:
      r.setDl(3);  // started from C:
      return;
    case 0x06:
      r.bx = 0x0005;  // true version 5.0, revision 0, not in ROM or HMA
      r.dx = 0;
      return;
    default:
      r.setAl(0xFF);
      return;
  }
}

// --- Memory ------------------------------------------------------------------------

void DosProcesses::concludeMemory(Registers& r, dos::Error error, std::uint16_t largest) {
  kernel_.conclude(r, error);
  if (error == dos::Error::kNotEnoughMemory) r.bx = largest;
}

void DosProcesses::allocate48(Registers& r) {
  std::uint16_t largest = 0;
  std::uint16_t segment = 0;
  dos::Error error = blocks_.allocate(r.bx, process_.psp, segment, largest);
  if (dos::Ok(error)) r.ax = segment;
  concludeMemory(r, error, largest);
}

void DosProcesses::release49(Registers& r) {
  concludeMemory(r, blocks_.release(r.es), 0);
}

void DosProcesses::resize4A(Registers& r) {
  std::uint16_t largest = 0;
  dos::Error error = blocks_.resize(r.es, r.bx, largest);
  // The PSP's top-of-memory word follows the program's own block.
  if (dos::Ok(error) && r.es == process_.psp) {
    setPspWord(psp::kTopSegment, static_cast<std::uint16_t>(r.es + r.bx));
  }
  concludeMemory(r, error, largest);
}

void DosProcesses::strategy58(Registers& r) {
  dos::Error error = dos::Error::kOk;
  switch (r.al()) {
    case 0x00:
      r.ax = blocks_.strategy();
      break;
    case 0x01:
      if (!blocks_.setStrategy(r.bx)) error = dos::Error::kInvalidFunction;
      break;
    case 0x02:
      r.setAl(0);  // no upper memory linked in
      break;
    case 0x03:
      // There is no upper memory to link; unlinking it changes nothing.
      if (r.bx != 0) error = dos::Error::kInvalidFunction;
      break;
    default:
      error = dos::Error::kInvalidFunction;
      break;
  }
  concludeMemory(r, error, 0);
}

// --- Absolute disk reads and writes ------------------------------------------------

void DosProcesses::absoluteDisk(Registers& r, std::uint8_t vector) {
  // INT 25h and 26h return with RETF, leaving the flags word of their INT on
  // the stack for the caller to pop.
  if (r.cs == Pc::kBiosSegment && r.ip == Pc::stubOffset(vector) + 2) {
    // Reached through the stub (a program that hooked the vector chained
    // here): the INT's frame is on the stack; CS:IP come off it, the flags
    // word stays, and interrupts and tracing are as the caller had them.
    std::uint16_t stacked =
        memory_.read16(Memory::linear(r.ss, static_cast<std::uint16_t>(r.sp + 4)));
    r.ip = memory_.read16(Memory::linear(r.ss, r.sp));
    r.cs = memory_.read16(Memory::linear(r.ss, static_cast<std::uint16_t>(r.sp + 2)));
    r.sp = static_cast<std::uint16_t>(r.sp + 4);
    constexpr std::uint16_t kTrapAndInterrupt = 0x0300;
    r.flags =
        static_cast<std::uint16_t>((r.flags & ~kTrapAndInterrupt) | (stacked & kTrapAndInterrupt));
  } else {
    // Called directly: no frame was pushed, so the flags word goes on now.
    r.sp = static_cast<std::uint16_t>(r.sp - 2);
    memory_.write16(Memory::linear(r.ss, r.sp), r.flags);
  }
  // The drives are host directories with no sectors to reach: "not ready"
  // (AH 80h: the device did not answer; AL 02h: drive not ready).
  r.ax = 0x8002;
  r.setCarry(true);
}

// --- Ending ----------------------------------------------------------------------

DosProcesses::Caller DosProcesses::CallerOf(const Registers& r, const Memory& memory) {
  bool framed = r.cs == Pc::kBiosSegment && r.ip == Pc::stubOffset(0x21) + 2;
  if (!framed) return {r.cs, r.ip, r.ss, r.sp};
  std::uint32_t top = Memory::linear(r.ss, r.sp);
  return {memory.read16(top + 2), memory.read16(top), r.ss, static_cast<std::uint16_t>(r.sp + 6)};
}

std::uint16_t DosProcesses::parentToReturnTo(std::uint16_t ending) const {
  constexpr std::uint16_t kPspSignature = 0x20CD;  // INT 20h at offset 0
  std::uint16_t parent = memory_.read16(Memory::linear(ending, psp::kParent));
  if (parent == ending || parent == dosarea::kRootPsp) return 0;
  if (memory_.read16(Memory::linear(parent, 0)) != kPspSignature) return 0;
  return parent;
}

void DosProcesses::terminate(Registers& r, std::uint8_t code, Termination how) {
  std::uint16_t ending = process_.psp;
  kernel_.closeAllHandles(ending);
  // Whoever made the PSP (EXEC, or a debugger with 55h) is its parent: the
  // process ends to it, through the terminate address in the PSP.
  std::uint16_t parent = parentToReturnTo(ending);
  if (parent == 0) {
    exitCode_ = code;
    pc_.stop();
    return;
  }
  std::uint32_t base = Memory::linear(ending, 0);
  // The vectors 22h-24h as they were when the child started.
  for (std::uint32_t i = 0; i < 3; ++i) {
    memory_.write16((0x22 + i) * 4, memory_.read16(base + psp::kTerminate + i * 4));
    memory_.write16((0x22 + i) * 4 + 2, memory_.read16(base + psp::kTerminate + i * 4 + 2));
  }
  std::uint16_t returnIp = memory_.read16(base + psp::kTerminate);
  std::uint16_t returnCs = memory_.read16(base + psp::kTerminate + 2);
  blocks_.releaseOwnedBy(ending);
  auto exec = std::find_if(execs_.begin(), execs_.end(),
                           [ending](const ExecRecord& e) { return e.child == ending; });
  if (exec != execs_.end()) {
    process_.dtaSegment = exec->dtaSegment;
    process_.dtaOffset = exec->dtaOffset;
    execs_.erase(exec, execs_.end());
  }
  process_.psp = parent;
  lastReturn_ = static_cast<std::uint16_t>(static_cast<std::uint16_t>(how) << 8 | code);
  // The parent's stack as it was before its last INT 21h call.
  r.sp = pspWord(psp::kStack);
  r.ss = pspWord(psp::kStack + 2);
  r.cs = returnCs;
  r.ip = returnIp;
  r.flags = static_cast<std::uint16_t>((r.flags | Registers::kInterrupt) &
                                       ~(Registers::kCarry | Registers::kTrap));
}

void DosProcesses::resident(Registers&, std::uint8_t code) {
  kernel_.closeAllHandles(process_.psp);
  exitCode_ = code;
  endMessage_ = "the program stayed resident in memory, which this PC does not keep";
  pc_.fault(endMessage_);
}

// --- EXEC -------------------------------------------------------------------------

dos::Error DosProcesses::readProgram(const std::string& name, std::vector<std::uint8_t>& file) {
  if (servedProgram && servedProgram(name, file)) return dos::Error::kOk;
  dos::Handle handle = -1;
  dos::Error e = dos_.open(name, dos::OpenMode::kRead, handle);
  if (!dos::Ok(e)) return e;
  std::uint32_t size = 0;
  e = dos_.fileSize(handle, size);
  if (dos::Ok(e) && size > kLargestProgramFile) e = dos::Error::kNotEnoughMemory;
  if (dos::Ok(e)) {
    file.resize(size);
    std::uint32_t done = 0;
    e = dos_.read(handle, file.data(), size, done);
    if (dos::Ok(e)) file.resize(done);
  }
  // The file was only read: a failing close loses nothing.
  dos::BestEffort(dos_.close(handle));
  return e;
}

void DosProcesses::exec4B(Registers& r) {
  bool child = r.al() == 0x00 || r.al() == 0x01;
  // The program's name as every call that takes a name reads it: cut to 8.3.
  std::string name;
  dos::Error error = dos::Error::kInvalidFunction;
  if (child || r.al() == 0x03) error = kernel_.pathAt(r.ds, r.dx, name);
  if (dos::Ok(error)) error = child ? execChild(r, name, r.al() == 0x00) : execOverlay(r, name);
  if (!dos::Ok(error)) kernel_.fail(r, error);
}

dos::Error DosProcesses::execChild(Registers& r, const std::string& name, bool run) {
  LoadRequest request;
  request.dosName = dos_.fullPath(name);
  dos::Error error = readProgram(name, request.file);
  if (!dos::Ok(error)) return error;
  if (ClassifyImage(request.file, request.dosName) == ImageKind::kNotDos) {
    return dos::Error::kBadFormat;
  }

  std::uint32_t block = Memory::linear(r.es, r.bx);
  std::uint16_t envSegment = memory_.read16(block);
  request.variables =
      EnvironmentVariables(memory_, envSegment != 0 ? envSegment : pspWord(psp::kEnvironment));
  std::uint16_t tailOffset = memory_.read16(block + 2);
  std::uint16_t tailSegment = memory_.read16(block + 4);
  std::uint32_t tail = Memory::linear(tailSegment, tailOffset);
  std::uint8_t length = std::min<std::uint8_t>(memory_.read8(tail), psp::kLongestTail);
  for (std::uint32_t i = 0; i < length; ++i) {
    request.tail += static_cast<char>(memory_.read8(tail + 1 + i));
  }
  request.parentPsp = process_.psp;

  // The child ends back here: INT 22h is the parent's return address.
  std::uint16_t saved22Ip = memory_.read16(0x22 * 4), saved22Cs = memory_.read16(0x22 * 4 + 2);
  Caller caller = CallerOf(r, memory_);
  memory_.write16(0x22 * 4, caller.ip);
  memory_.write16(0x22 * 4 + 2, caller.cs);
  LoadedProgram loaded;
  LoadFailure failure = LoadProgram(memory_, blocks_, request, loaded);
  if (!dos::Ok(failure.error)) {
    memory_.write16(0x22 * 4, saved22Ip);
    memory_.write16(0x22 * 4 + 2, saved22Cs);
    return failure.error;
  }
  // The parent's FCBs reach the child's PSP.
  for (std::uint16_t i = 0; i < 2; ++i) {
    std::uint32_t from =
        Memory::linear(memory_.read16(block + 8 + i * 4), memory_.read16(block + 6 + i * 4));
    std::uint32_t to = Memory::linear(loaded.psp, i == 0 ? psp::kFcb1 : psp::kFcb2);
    for (std::uint32_t b = 0; b < 16; ++b) memory_.write8(to + b, memory_.read8(from + b));
  }
  kernel_.inheritHandles(process_.psp, loaded.psp);
  execs_.push_back(ExecRecord{loaded.psp, process_.dtaSegment, process_.dtaOffset});
  process_.psp = loaded.psp;
  process_.dtaSegment = loaded.psp;
  process_.dtaOffset = 0x80;
  loaded.start.ax = fcbDrives(loaded.psp);
  pc_.codeChanged(Memory::linear(loaded.psp, 0), Memory::linear(blocks_.end(), 0));
  if (run) {
    r = loaded.start;
    return dos::Error::kOk;
  }
  // Loaded, not run: the caller gets the child's stack (AX pushed on it, as
  // DOS leaves it) and entry point.
  Registers& s = loaded.start;
  s.sp = static_cast<std::uint16_t>(s.sp - 2);
  memory_.write16(Memory::linear(s.ss, s.sp), s.ax);
  memory_.write16(block + 0x0E, s.sp);
  memory_.write16(block + 0x10, s.ss);
  memory_.write16(block + 0x12, s.ip);
  memory_.write16(block + 0x14, s.cs);
  r.setCarry(false);
  return dos::Error::kOk;
}

dos::Error DosProcesses::execOverlay(Registers& r, const std::string& name) {
  std::vector<std::uint8_t> file;
  dos::Error error = readProgram(name, file);
  if (!dos::Ok(error)) return error;
  std::uint32_t block = Memory::linear(r.es, r.bx);
  LoadFailure failure = LoadOverlay(memory_, file, dos_.fullPath(name), memory_.read16(block),
                                    memory_.read16(block + 2), blocks_.end());
  if (!dos::Ok(failure.error)) return failure.error;
  std::uint32_t at = Memory::linear(memory_.read16(block), 0);
  pc_.codeChanged(at, at + static_cast<std::uint32_t>(file.size()));
  r.setCarry(false);
  return dos::Error::kOk;
}

// --- PSPs ----------------------------------------------------------------------------

void DosProcesses::newPsp(Registers& r, bool child) {
  std::uint32_t from = Memory::linear(process_.psp, 0);
  std::uint32_t to = Memory::linear(r.dx, 0);
  for (std::uint32_t i = 0; i < 0x100; ++i) memory_.write8(to + i, memory_.read8(from + i));
  for (std::uint32_t i = 0; i < 3; ++i) {
    memory_.write16(to + psp::kTerminate + i * 4, memory_.read16((0x22 + i) * 4));
    memory_.write16(to + psp::kTerminate + i * 4 + 2, memory_.read16((0x22 + i) * 4 + 2));
  }
  if (!child) {
    // 26h: the top of memory follows the caller's block.
    return;
  }
  memory_.write16(to + psp::kTopSegment, r.si);
  memory_.write16(to + psp::kParent, process_.psp);
  kernel_.inheritHandles(process_.psp, r.dx);
  memory_.write16(to + psp::kPrevious, 0xFFFF);
  memory_.write16(to + psp::kPrevious + 2, 0xFFFF);
  process_.psp = r.dx;
  r.setAl(0xF0);
}

}  // namespace dospc
