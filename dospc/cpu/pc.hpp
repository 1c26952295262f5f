// The PC's CPU: the Unicorn engine in 16-bit real mode over the PC's memory.
// Interrupts go through the vector table as on a real PC: every service has
// a small stub in the BIOS segment that the table points to, so a program
// that hooks a vector runs its own code and reaches the service when it
// chains to the old vector. Services are C++ functions over a copy of the
// registers.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "dospc/cpu/cpu_state.hpp"

struct uc_struct;

namespace dospc {

class SliceTimer;

// A word as four hex digits, as the PC's messages show addresses.
inline std::string Hex4(std::uint16_t value) {
  const char* digits = "0123456789ABCDEF";
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

// How a run ended.
enum class PcEnding : std::uint8_t {
  kRunning,
  kStopped,  // a service ended the run (the program exited, a key ended it)
  kFault,    // the program did something no PC survives: message() says what
};

class Pc {
 public:
  // The segment of the BIOS's own code: the interrupt stubs and small routines.
  static constexpr std::uint16_t kBiosSegment = 0xF000;
  // Where the stub of vector n starts: INT-trap n, RETF 2.
  static constexpr std::uint16_t stubOffset(std::uint8_t n) {
    return static_cast<std::uint16_t>(0x1000 + n * 8);
  }
  // Free bytes in the BIOS segment for routines of the services (a RETF, say).
  static constexpr std::uint16_t kBiosFreeOffset = 0x1800;
  // An IRET through which services return with the flags they set.
  static constexpr std::uint16_t kIretOffset = 0x1FF0;

  using Service = std::function<void(Registers&)>;
  // False: the call could not finish before a hardware interrupt the program
  // hooked (a wait for a key that lets the timer in); the INT instruction is
  // made again once that interrupt has run.
  using RetryService = std::function<bool(Registers&)>;
  using PortIn = std::function<bool(std::uint16_t port, std::uint8_t& value)>;
  using PortOut = std::function<bool(std::uint16_t port, std::uint8_t value)>;

  explicit Pc(Memory& memory);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // False when the engine could not be set up; message() says why.
  bool ready() const { return engine_ != nullptr; }
  Memory& memory() { return memory_; }

  // --- Interrupts and ports ---------------------------------------------------
  // Installs a service behind vector n: its stub and the vector pointing at it.
  void setService(std::uint8_t n, Service service);
  void setRetryService(std::uint8_t n, RetryService service);
  // True while vector n still points at the PC's own stub.
  bool vectorIsBios(std::uint8_t n) const;
  // Byte-wide ports; a port no handler takes reads FFh and ignores writes.
  void setPorts(PortIn in, PortOut out);
  // A hardware interrupt, delivered between instructions once IF is set.
  void raiseInterrupt(std::uint8_t n);
  // Makes the CPU take interrupt n now, as the INT instruction would: the
  // flags, CS and IP of r go on the program's stack and r continues at the
  // vector. For services that hand control to the program (INT 23h, say).
  void enterInterrupt(Registers& r, std::uint8_t n);

  // Services that wrote code into memory (a program loaded, a file read)
  // say so: the engine forgets what it translated there.
  void codeChanged(std::uint32_t begin, std::uint32_t end);

  // --- Running --------------------------------------------------------------
  // Runs the CPU from r until a service stops it or the program faults.
  // Between time slices, and when the program halts, betweenSlices runs
  // (the BIOS reads the terminal there and raises the timer).
  PcEnding run(const Registers& r);
  // Ends run() once the current service returns.
  void stop();
  // Ends run() with a one-line message (a fault of the program).
  void fault(std::string message);
  PcEnding ending() const { return ending_; }
  const std::string& message() const { return message_; }
  // The registers as the CPU has them (between slices, or after run()).
  Registers registers() const;

  std::function<void()> betweenSlices;
  // The program halted (HLT) with interrupts on: the BIOS may sleep here.
  std::function<void()> onHalt;

  // Microseconds of one time slice.
  static constexpr std::uint64_t kSliceMicroseconds = 5000;

 private:
  struct Entry {
    Service service;
    RetryService retry;
  };
  static void onInterruptHook(uc_struct* uc, std::uint32_t n, void* self);
  static std::uint32_t onPortIn(uc_struct* uc, std::uint32_t port, int size, void* self);
  static void onPortOut(uc_struct* uc, std::uint32_t port, int size, std::uint32_t value,
                        void* self);
  // At the start of every block: a jump outside the program's memory, or
  // the end of a slice.
  static void onBlock(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
  // Out of line, so that onBlock stays small.
  [[gnu::noinline]] void jumpedOutside(std::uint64_t address);
  [[gnu::noinline]] void endSlice();
  static bool onBadMemory(uc_struct* uc, int type, std::uint64_t address, int size,
                          std::int64_t value, void* self);
  void interrupt(std::uint8_t n);
  // The program traces itself: the trap flag is set and INT 1 is its own.
  bool stepping(const Registers& r) const;
  // Runs the service of vector n on the CPU's registers; the INT instruction
  // that trapped is `length` bytes before IP.
  void callService(std::uint8_t n, bool fromStub);
  // Takes the first pending hardware interrupt when IF is set in r and the
  // instruction before CS:IP does not hold interrupts off for one more.
  bool deliverPending(Registers& r);
  bool inInterruptShadow(const Registers& r) const;
  void installStub(std::uint8_t n);
  void readRegisters(Registers& r) const;
  void writeRegisters(const Registers& r, bool withFlagsAndIp);
  // Hands the registers a service left back to the CPU, going on at their
  // CS:IP with their flags.
  void resume(Registers& r, const Registers& before);

  Memory& memory_;
  uc_struct* engine_ = nullptr;
  std::array<Entry, 256> entries_{};
  PortIn portIn_;
  PortOut portOut_;
  std::deque<std::uint8_t> pending_;
  std::unique_ptr<SliceTimer> timer_;
  // Set by the timer's thread: the slice's time is up.
  std::atomic<bool> sliceDue_{false};
  // The engine was stopped for the end of a slice, not by a HLT.
  bool stopAsked_ = false;
  PcEnding ending_ = PcEnding::kRunning;
  std::string message_;
};

}  // namespace dospc
