// INT 21h, one member function per DOS function: the table in
// int21_services.cpp lists each AH this DOS answers, its name and the member
// that serves it, in AH order. An AH missing from it is a function this DOS
// does not have.
#pragma once

#include <cstdint>

#include "dospc/cpu/cpu_state.hpp"

namespace dospc {

class DosKernel;
class DosProcesses;

struct Int21Service {
  std::uint8_t ah;
  const char* name;
  // One of the two is set: the process side (ending, EXEC, PSPs, vectors,
  // memory) or the kernel (console, files, directories, FCBs, information).
  void (DosProcesses::*process)(Registers&);
  void (DosKernel::*kernel)(Registers&);
};

// The service of function AH; null for a function this DOS does not have.
const Int21Service* FindInt21Service(std::uint8_t ah);

}  // namespace dospc
