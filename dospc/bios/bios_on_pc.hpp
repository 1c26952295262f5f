// The BIOS installed on the CPU: its services behind their vectors, its
// ports, and its work between time slices and while the program halts.
#pragma once

#include "dospc/bios/bios.hpp"
#include "dospc/cpu/pc.hpp"

namespace dospc {

// The CPU as the BIOS asks for it.
class PcBiosCpu final : public BiosCpu {
 public:
  explicit PcBiosCpu(Pc& pc) : pc_(pc) {}
  void raiseInterrupt(std::uint8_t vector) override { pc_.raiseInterrupt(vector); }
  void stop() override { pc_.stop(); }
  bool vectorIsBios(std::uint8_t vector) const override { return pc_.vectorIsBios(vector); }

 private:
  Pc& pc_;
};

// Installs INT 08h, 09h, 10h, 11h, 12h, 16h, 1Ah, 1Bh, 1Ch, 28h, 2Fh and 33h, the
// ports and the slice and halt hooks; `cpu` must live as long as the run.
void InstallBios(Pc& pc, Bios& bios, PcBiosCpu& cpu);

}  // namespace dospc
