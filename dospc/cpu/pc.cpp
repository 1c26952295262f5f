// The CPU engine behind the Pc: hooks for interrupts, ports and faults, and
// the run loop of time slices.
#include "dospc/cpu/pc.hpp"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "dospc/cpu/slice_timer.hpp"
#include "platform/host/host_memory.hpp"

namespace dospc {

namespace {

constexpr std::uint8_t kIntOpcode = 0xCD;
constexpr std::uint8_t kRetfImmOpcode = 0xCA;
constexpr std::uint8_t kStiOpcode = 0xFB;
constexpr std::uint8_t kPopSsOpcode = 0x17;
constexpr std::uint8_t kMovSegOpcode = 0x8E;
// Linear addresses a program has no business executing: video memory and
// the adapters' space, and the BIOS segment outside the stubs and routines.
constexpr std::uint32_t kOutsideLow = 0xA0000;
constexpr std::uint32_t kBiosCodeStart = 0xF1000;
constexpr std::uint32_t kBiosCodeEnd = 0xF2000;
constexpr std::uint32_t kRestartAddress = 0xFFFF0;
// An address the CPU never reaches, where uc_emu_start would stop.
constexpr std::uint64_t kNever = 0xFFFFFFFFull;
constexpr std::uint16_t kTrapAndInterrupt = 0x0300;
constexpr std::uint8_t kSingleStep = 1;

std::string At(std::uint16_t cs, std::uint16_t ip) {
  return Hex4(cs) + ":" + Hex4(ip);
}

uc_engine* Engine(uc_struct* uc) {
  return uc;
}

}  // namespace

// Unicorn 2.0.1 keeps the bitmaps of code pages it invalidated after the
// engine is closed; the leak checker of sanitized builds is told so, and
// still sees every leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libunicorn.so\n";
}

Pc::Pc(Memory& memory) : memory_(memory) {
  // The engine asks for huge pages for its translated code, of which a run
  // uses a few hundred kilobytes.
  host_memory::UseSmallPages();
  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) {
    message_ = "the CPU engine could not be started";
    return;
  }
  if (uc_mem_map_ptr(uc, 0, Memory::kSize, UC_PROT_ALL, memory_.data()) != UC_ERR_OK) {
    uc_close(uc);
    message_ = "the CPU engine could not map the PC's memory";
    return;
  }
  engine_ = uc;
  uc_hook hook;
  uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Pc::onInterruptHook), this, 1, 0);
  uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Pc::onPortIn), this, 1, 0,
              UC_X86_INS_IN);
  uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Pc::onPortOut), this, 1, 0,
              UC_X86_INS_OUT);
  // Every block starts with this hook: the one place where the engine can
  // be stopped without making an instruction again (a stop from another
  // thread is seen after any memory access too, and the engine then goes
  // back to the start of the block, whose first instructions already ran).
  uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Pc::onBlock), this, 1, 0);
  uc_hook_add(uc, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&Pc::onBadMemory), this, 1,
              0);
  memory_.write8(Memory::linear(kBiosSegment, kIretOffset), 0xCF);
  // Every vector starts at a stub; a stub without a service returns at once.
  for (int n = 0; n < 256; ++n) installStub(static_cast<std::uint8_t>(n));
  timer_ = std::make_unique<SliceTimer>(
      [this] { sliceDue_.store(true, std::memory_order_relaxed); }, kSliceMicroseconds);
}

Pc::~Pc() {
  timer_.reset();
  if (engine_ != nullptr) uc_close(Engine(engine_));
}

void Pc::installStub(std::uint8_t n) {
  std::uint32_t at = Memory::linear(kBiosSegment, stubOffset(n));
  const std::uint8_t stub[] = {kIntOpcode, n, kRetfImmOpcode, 2, 0};
  memory_.writeBlock(at, stub, sizeof stub);
  memory_.write16(n * 4u, stubOffset(n));
  memory_.write16(n * 4u + 2, kBiosSegment);
}

void Pc::setService(std::uint8_t n, Service service) {
  entries_[n] = Entry{std::move(service), nullptr};
  installStub(n);
}

void Pc::setRetryService(std::uint8_t n, RetryService service) {
  entries_[n] = Entry{nullptr, std::move(service)};
  installStub(n);
}

bool Pc::vectorIsBios(std::uint8_t n) const {
  return memory_.read16(n * 4u) == stubOffset(n) && memory_.read16(n * 4u + 2) == kBiosSegment;
}

void Pc::setPorts(PortIn in, PortOut out) {
  portIn_ = std::move(in);
  portOut_ = std::move(out);
}

void Pc::raiseInterrupt(std::uint8_t n) {
  pending_.push_back(n);
}

void Pc::enterInterrupt(Registers& r, std::uint8_t n) {
  r.sp = static_cast<std::uint16_t>(r.sp - 6);
  // The three words are pushed one by one, each wrapping inside the segment.
  memory_.write16(Memory::linear(r.ss, r.sp), r.ip);
  memory_.write16(Memory::linear(r.ss, static_cast<std::uint16_t>(r.sp + 2)), r.cs);
  memory_.write16(Memory::linear(r.ss, static_cast<std::uint16_t>(r.sp + 4)), r.flags);
  r.flags &= static_cast<std::uint16_t>(~kTrapAndInterrupt);
  r.ip = memory_.read16(n * 4u);
  r.cs = memory_.read16(n * 4u + 2);
}

bool Pc::inInterruptShadow(const Registers& r) const {
  auto before = [&](int back) {
    return memory_.read8(Memory::linear(r.cs, static_cast<std::uint16_t>(r.ip - back)));
  };
  // STI and POP SS: one byte.
  if (before(1) == kStiOpcode || before(1) == kPopSsOpcode) return true;
  // MOV SS, r/m16: 8Eh, a ModR/M byte whose reg field is 2, and 0 to 2
  // bytes of displacement. A look-alike of other bytes only makes the
  // interrupt wait for the next slice.
  for (int length = 2; length <= 4; ++length) {
    if (before(length) != kMovSegOpcode) continue;
    std::uint8_t modrm = before(length - 1);
    if ((modrm & 0x38) != 0x10) continue;
    int mod = modrm >> 6;
    int displacement = mod == 1 ? 1 : mod == 2 ? 2 : (mod == 0 && (modrm & 7) == 6) ? 2 : 0;
    if (2 + displacement == length) return true;
  }
  return false;
}

bool Pc::deliverPending(Registers& r) {
  if (pending_.empty() || (r.flags & Registers::kInterrupt) == 0) return false;
  // As on the CPU, no interrupt between an instruction that loads SS (or
  // STI) and the next one: the program sets SP there.
  if (inInterruptShadow(r)) return false;
  std::uint8_t n = pending_.front();
  pending_.pop_front();
  enterInterrupt(r, n);
  return true;
}

void Pc::codeChanged(std::uint32_t begin, std::uint32_t end) {
  if (engine_ == nullptr || end <= begin) return;
  uc_ctl_remove_cache(Engine(engine_), begin, std::min<std::uint64_t>(end, Memory::kSize));
}

void Pc::stop() {
  if (ending_ == PcEnding::kRunning) ending_ = PcEnding::kStopped;
  if (engine_ != nullptr) uc_emu_stop(Engine(engine_));
}

void Pc::fault(std::string message) {
  if (ending_ == PcEnding::kRunning) {
    ending_ = PcEnding::kFault;
    message_ = std::move(message);
  }
  if (engine_ != nullptr) uc_emu_stop(Engine(engine_));
}

// --- Registers -------------------------------------------------------------------

void Pc::readRegisters(Registers& r) const {
  uc_engine* uc = Engine(engine_);
  struct Pair {
    int id;
    std::uint16_t* to;
  };
  const Pair pairs[] = {
      {UC_X86_REG_AX, &r.ax}, {UC_X86_REG_BX, &r.bx},       {UC_X86_REG_CX, &r.cx},
      {UC_X86_REG_DX, &r.dx}, {UC_X86_REG_SI, &r.si},       {UC_X86_REG_DI, &r.di},
      {UC_X86_REG_BP, &r.bp}, {UC_X86_REG_SP, &r.sp},       {UC_X86_REG_CS, &r.cs},
      {UC_X86_REG_DS, &r.ds}, {UC_X86_REG_ES, &r.es},       {UC_X86_REG_SS, &r.ss},
      {UC_X86_REG_IP, &r.ip}, {UC_X86_REG_FLAGS, &r.flags},
  };
  for (const Pair& p : pairs) {
    std::uint64_t v = 0;
    uc_reg_read(uc, p.id, &v);
    *p.to = static_cast<std::uint16_t>(v);
  }
}

void Pc::writeRegisters(const Registers& r, bool withFlagsAndIp) {
  uc_engine* uc = Engine(engine_);
  struct Pair {
    int id;
    std::uint16_t value;
  };
  // CS before IP: writing IP is what makes the engine go on at CS:IP.
  const Pair pairs[] = {
      {UC_X86_REG_AX, r.ax}, {UC_X86_REG_BX, r.bx}, {UC_X86_REG_CX, r.cx},
      {UC_X86_REG_DX, r.dx}, {UC_X86_REG_SI, r.si}, {UC_X86_REG_DI, r.di},
      {UC_X86_REG_BP, r.bp}, {UC_X86_REG_SP, r.sp}, {UC_X86_REG_DS, r.ds},
      {UC_X86_REG_ES, r.es}, {UC_X86_REG_SS, r.ss}, {UC_X86_REG_FLAGS, r.flags},
      {UC_X86_REG_CS, r.cs}, {UC_X86_REG_IP, r.ip},
  };
  for (const Pair& p : pairs) {
    bool control = p.id == UC_X86_REG_FLAGS || p.id == UC_X86_REG_CS || p.id == UC_X86_REG_IP;
    if (control && !withFlagsAndIp) continue;
    std::uint64_t v = p.value;
    uc_reg_write(uc, p.id, &v);
  }
}

void Pc::resume(Registers& r, const Registers& before) {
  if (ending_ != PcEnding::kRunning) {
    // Setting IP inside a hook makes the engine go on, which would undo the stop.
    writeRegisters(r, false);
    return;
  }
  if (r.flags == before.flags) {
    writeRegisters(r, false);
    if (r.cs != before.cs || r.ip != before.ip) {
      std::uint64_t cs = r.cs, ip = r.ip;
      uc_reg_write(Engine(engine_), UC_X86_REG_CS, &cs);
      uc_reg_write(Engine(engine_), UC_X86_REG_IP, &ip);
    }
    return;
  }
  if ((before.flags & Registers::kTrap) != 0) {
    // The engine is stepping the program: the IRET below would be stepped
    // too and trap at once, before the code it returns to. The engine takes
    // the flags as they are here: it left its translated code to call us.
    writeRegisters(r, true);
    return;
  }
  // Flags written into the engine inside a hook mix with the arithmetic
  // flags it keeps of the last instruction; an IRET loads them as the CPU
  // does. The frame goes where an interrupt would have pushed it.
  r.sp = static_cast<std::uint16_t>(r.sp - 6);
  memory_.write16(Memory::linear(r.ss, r.sp), r.ip);
  memory_.write16(Memory::linear(r.ss, static_cast<std::uint16_t>(r.sp + 2)), r.cs);
  memory_.write16(Memory::linear(r.ss, static_cast<std::uint16_t>(r.sp + 4)), r.flags);
  writeRegisters(r, false);
  std::uint64_t cs = kBiosSegment, ip = kIretOffset;
  uc_reg_write(Engine(engine_), UC_X86_REG_CS, &cs);
  uc_reg_write(Engine(engine_), UC_X86_REG_IP, &ip);
}

Registers Pc::registers() const {
  Registers r;
  if (engine_ != nullptr) readRegisters(r);
  return r;
}

// --- Hooks -----------------------------------------------------------------------

bool Pc::stepping(const Registers& r) const {
  return (r.flags & Registers::kTrap) != 0 && !vectorIsBios(kSingleStep);
}

void Pc::onInterruptHook(uc_struct*, std::uint32_t n, void* self) {
  static_cast<Pc*>(self)->interrupt(static_cast<std::uint8_t>(n));
}

void Pc::interrupt(std::uint8_t n) {
  Registers r;
  readRegisters(r);
  // The INT instruction of the stub itself: a program chained to the service.
  std::uint32_t trap = Memory::linear(r.cs, static_cast<std::uint16_t>(r.ip - 2));
  bool fromStub = trap == Memory::linear(kBiosSegment, stubOffset(n));
  if (fromStub || vectorIsBios(n)) {
    callService(n, fromStub);
    return;
  }
  // The program hooked the vector: its handler runs as the CPU would enter it.
  const Registers before = r;
  enterInterrupt(r, n);
  // An INT stepped with the trap flag: the trap comes at the handler's first
  // instruction, which runs without the flag.
  if (stepping(before) && n != kSingleStep) enterInterrupt(r, kSingleStep);
  resume(r, before);
}

void Pc::callService(std::uint8_t n, bool fromStub) {
  Registers r;
  readRegisters(r);
  const Registers before = r;
  const Entry& entry = entries_[n];
  bool finished = true;
  if (entry.retry) {
    finished = entry.retry(r);
  } else if (entry.service) {
    entry.service(r);
  }
  if (!finished) {
    // Back to the INT instruction, made again after the interrupt that is due.
    r.ip = static_cast<std::uint16_t>(r.ip - 2);
  }
  bool sameFrame = r.cs == before.cs && r.ip == before.ip && r.ss == before.ss && r.sp == before.sp;
  if (fromStub && sameFrame) {
    // The stub returns with RETF 2, keeping the service's flags; interrupts
    // and tracing come back as the caller had them, as IRET would give them.
    std::uint16_t stacked =
        memory_.read16(Memory::linear(r.ss, static_cast<std::uint16_t>(r.sp + 4)));
    if (!entry.retry && !entry.service) r.flags = stacked;
    r.flags =
        static_cast<std::uint16_t>((r.flags & ~kTrapAndInterrupt) | (stacked & kTrapAndInterrupt));
  }
  // A service is one instruction: a program stepped with the trap flag
  // traps right after the INT that called it.
  if (finished && !fromStub && ending_ == PcEnding::kRunning && stepping(before) &&
      (r.flags & Registers::kTrap) != 0 && n != kSingleStep) {
    enterInterrupt(r, kSingleStep);
  }
  // A slice that ended during the service: its turn comes now, so that a
  // program calling services all the time still gets its timer.
  if (ending_ == PcEnding::kRunning && sliceDue_.exchange(false, std::memory_order_relaxed) &&
      betweenSlices) {
    betweenSlices();
  }
  if (ending_ == PcEnding::kRunning) deliverPending(r);
  resume(r, before);
}

std::uint32_t Pc::onPortIn(uc_struct*, std::uint32_t port, int size, void* self) {
  Pc& pc = *static_cast<Pc*>(self);
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) {
    std::uint8_t byte = 0xFF;
    if (pc.portIn_ && !pc.portIn_(static_cast<std::uint16_t>(port + i), byte)) byte = 0xFF;
    value |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  return value;
}

void Pc::onPortOut(uc_struct*, std::uint32_t port, int size, std::uint32_t value, void* self) {
  Pc& pc = *static_cast<Pc*>(self);
  if (!pc.portOut_) return;
  for (int i = 0; i < size; ++i) {
    pc.portOut_(static_cast<std::uint16_t>(port + i), static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// At the start of every block: kept to two tests, as it runs for each one.
void Pc::onBlock(uc_struct*, std::uint64_t address, std::uint32_t, void* self) {
  Pc& pc = *static_cast<Pc*>(self);
  if (address - kOutsideLow < kBiosCodeStart - kOutsideLow || address >= kBiosCodeEnd) {
    pc.jumpedOutside(address);
  } else if (pc.sliceDue_.load(std::memory_order_relaxed)) {
    pc.endSlice();
  }
}

void Pc::jumpedOutside(std::uint64_t address) {
  Registers r;
  readRegisters(r);
  fault(address == kRestartAddress ? std::string("the program restarted the PC")
                                   : "the program jumped outside its memory, to " + At(r.cs, r.ip));
}

// The engine stops before this block, and run() takes the interrupt that is
// due with every register set. (Setting CS:IP here would not do: the rest of
// the block would still run, on the new CS.)
void Pc::endSlice() {
  sliceDue_.store(false, std::memory_order_relaxed);
  stopAsked_ = true;
  uc_emu_stop(Engine(engine_));
}

bool Pc::onBadMemory(uc_struct*, int, std::uint64_t address, int, std::int64_t, void* self) {
  char text[16];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(address));
  static_cast<Pc*>(self)->fault(std::string("the program reached outside the PC's memory, at ") +
                                text);
  return false;
}

// --- Running ------------------------------------------------------------------------

PcEnding Pc::run(const Registers& start) {
  if (engine_ == nullptr) {
    ending_ = PcEnding::kFault;
    return ending_;
  }
  uc_engine* uc = Engine(engine_);
  ending_ = PcEnding::kRunning;
  message_.clear();
  writeRegisters(start, true);
  sliceDue_.store(false, std::memory_order_relaxed);
  stopAsked_ = false;
  // The engine runs until the program halts, ends or faults, or a slice
  // ends at the start of a block (onBlock). Hardware interrupts are taken
  // here, outside the engine, where every register can be set as it is.
  timer_->arm();
  while (ending_ == PcEnding::kRunning) {
    Registers r;
    readRegisters(r);
    uc_err error = uc_emu_start(uc, Memory::linear(r.cs, r.ip), kNever, 0, 0);
    if (ending_ != PcEnding::kRunning) break;
    readRegisters(r);
    if (error == UC_ERR_INSN_INVALID) {
      fault("invalid instruction at " + At(r.cs, r.ip));
      break;
    }
    if (error != UC_ERR_OK) {
      fault(std::string("the CPU stopped at ") + At(r.cs, r.ip) + ": " + uc_strerror(error));
      break;
    }
    // Not stopped by the timer: the program halted (HLT), and the BIOS may
    // sleep until the next interrupt is due.
    bool halted = !stopAsked_;
    stopAsked_ = false;
    if (halted && onHalt) onHalt();
    if (betweenSlices) betweenSlices();
    if (ending_ != PcEnding::kRunning) break;
    readRegisters(r);
    // Outside the engine's run every register can be set as it is.
    if (deliverPending(r)) writeRegisters(r, true);
  }
  timer_->disarm();
  return ending_;
}

}  // namespace dospc
