// DOS's process side of INT 21h: ending programs and their return codes,
// EXEC of a child on the same PC and of overlays, PSPs, interrupt vectors,
// the version and break flag, and memory allocation. Everything else goes on
// to the file, device and console services of the DosKernel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dospc/cpu/cpu_state.hpp"
#include "dospc/cpu/pc.hpp"
#include "dospc/dos/dos_kernel.hpp"
#include "dospc/dos/loader.hpp"
#include "dospc/dos/memory_blocks.hpp"
#include "platform/dos/dos.hpp"

namespace dospc {

// How a process ended, as INT 21h 4Dh gives it in AH.
enum class Termination : std::uint8_t {
  kNormal = 0,
  kBreak = 1,
  kCriticalError = 2,
  kResident = 3
};

// Where DOS keeps what it owns below the first memory block.
namespace dosarea {
constexpr std::uint16_t kListSegment = 0x0060;  // INT 21h 52h: the first MCB is at ES:[BX-2]
constexpr std::uint16_t kListOffset = 0x0010;
constexpr std::uint16_t kRootPsp = 0x0070;     // the parent of the first program
constexpr std::uint16_t kFirstBlock = 0x0100;  // the first memory control block
constexpr std::uint16_t kMemoryEnd = 0xA000;   // 640 KB
}  // namespace dosarea

class DosProcesses {
 public:
  // `streams`: DOS's standard handles where they are host files or pipes.
  DosProcesses(Pc& pc, dos::Dos& dos, ConsoleDevice& console, StandardStreams* streams = nullptr);

  // Sets up DOS's memory and vectors: INT 20h-24h, 27h and 21h. The BIOS
  // data area gets its memory and equipment fields and the video defaults.
  void install();
  // Loads the first program (the registers to start it with in start()).
  LoadFailure start(const LoadRequest& request);
  const Registers& startRegisters() const { return start_; }

  // The first program's return code once the run is over.
  int exitCode() const { return exitCode_; }
  // When the program ended the run in a way the user must be told of (it
  // stayed resident): that message; empty otherwise.
  const std::string& endMessage() const { return endMessage_; }

  // Ctrl+C met at a DOS call: the call at CS:IP-2 is made again after
  // INT 23h, whose default ends the program.
  void breakToProgram(Registers& r);

  // One INT 21h call, through the service table (int21_services.cpp).
  void int21(Registers& r);
  // A program the PC itself provides under a DOS name (the command
  // processor behind COMSPEC): true with its image for EXEC to load.
  std::function<bool(const std::string& name, std::vector<std::uint8_t>& file)> servedProgram;
  MemoryBlocks& blocks() { return blocks_; }
  ProcessInfo& process() { return process_; }
  DosKernel& kernel() { return kernel_; }

 private:
  // A child started by EXEC: its parent's DTA comes back when it ends.
  struct ExecRecord {
    std::uint16_t child;
    std::uint16_t dtaSegment, dtaOffset;
  };
  // The service table names the members below.
  friend const Int21Service* FindInt21Service(std::uint8_t ah);

  // --- Services, one per INT 21h function (the table lists which) ---------
  void terminate00(Registers& r);
  void setVector25(Registers& r);
  void newPsp26(Registers& r);
  void version30(Registers& r);
  void keepResident31(Registers& r);
  void breakFlag33(Registers& r);
  void getVector35(Registers& r);
  void allocate48(Registers& r);
  void release49(Registers& r);
  void resize4A(Registers& r);
  void exec4B(Registers& r);
  void exit4C(Registers& r);
  void returnCode4D(Registers& r);
  void setPsp50(Registers& r);
  void getPsp51(Registers& r);  // and 62h
  void listOfLists52(Registers& r);
  void childPsp55(Registers& r);
  void strategy58(Registers& r);

  // A DOS call that read a file into memory: the CPU forgets its old code there.
  void noteCodeRead(const Registers& before, const Registers& after);
  // The end of a memory call: carry clear for kOk, else the error, and for
  // "not enough memory" the largest block there is in BX.
  void concludeMemory(Registers& r, dos::Error error, std::uint16_t largest);
  // INT 25h and 26h: no sector of a host directory can be read or written.
  void absoluteDisk(Registers& r, std::uint8_t vector);
  void terminate(Registers& r, std::uint8_t code, Termination how);
  // The parent a process ends to, or 0 when it ends the run: the PC's root
  // (the first program's parent), itself, or no PSP at all.
  std::uint16_t parentToReturnTo(std::uint16_t ending) const;
  // Where the caller of this INT 21h goes on and its stack before the call:
  // a call that came through the PC's stub has the INT's frame on its stack.
  struct Caller {
    std::uint16_t cs, ip, ss, sp;
  };
  static Caller CallerOf(const Registers& r, const Memory& memory);
  void resident(Registers& r, std::uint8_t code);
  dos::Error execChild(Registers& r, const std::string& name, bool run);
  dos::Error execOverlay(Registers& r, const std::string& name);
  // The whole file, or the DOS error that kept it.
  dos::Error readProgram(const std::string& name, std::vector<std::uint8_t>& file);
  void newPsp(Registers& r, bool child);
  // AL and AH for a program's start: FFh where an FCB names a drive that is not there.
  std::uint16_t fcbDrives(std::uint16_t pspSegment) const;
  std::uint16_t pspWord(std::uint16_t field) const;
  void setPspWord(std::uint16_t field, std::uint16_t value);

  Pc& pc_;
  Memory& memory_;
  dos::Dos& dos_;
  MemoryBlocks blocks_;
  ProcessInfo process_;
  DosKernel kernel_;
  std::vector<ExecRecord> execs_;
  Registers start_;
  std::uint16_t lastReturn_ = 0;  // AH how, AL code: INT 21h 4Dh
  bool breakChecking_ = false;
  int exitCode_ = 0;
  std::string endMessage_;
};

}  // namespace dospc
